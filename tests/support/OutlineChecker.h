// A small checker of zone outlines for the tests, whatever they were read
// from (the tracer, a GeoJSON or an SVG file): each ring closed, along pixel
// edges with turns only, simple (no vertex twice, no two edges meeting but
// at a shared vertex), outer rings of positive and holes of negative area
// (RFC 7946, with y taken as a number), the rings of a zone meeting each
// other at vertices only, each hole inside its polygon's outer ring, the
// area equal to the cell count, and the cells inside the rings exactly the
// zone's cells of the labels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace HalvoraTest {

struct OutlinePoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const OutlinePoint&) const = default;
};

// A ring closed the GeoJSON way: the first point again at the end.
using OutlineRing = std::vector<OutlinePoint>;
// The outer ring first, then the holes.
using OutlinePolygon = std::vector<OutlineRing>;

struct OutlineFeature {
    std::uint32_t zone = 0;
    std::uint64_t cells = 0;  // as the file states it
    std::vector<OutlinePolygon> polygons;
};

namespace OutlineCheckDetail {

inline std::string Where(const OutlineFeature& feature, std::size_t polygon, std::size_t ring) {
    return "zone " + std::to_string(feature.zone) + " polygon " + std::to_string(polygon) +
           " ring " + std::to_string(ring) + ": ";
}

inline std::int64_t DoubledArea(const OutlineRing& ring) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    }
    return sum;
}

// Cell centre (x + 1/2, y + 1/2) inside the ring (crossings to its right).
inline bool CellInside(const OutlineRing& ring, std::int64_t x, std::int64_t y) {
    bool inside = false;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const OutlinePoint& a = ring[i];
        const OutlinePoint& b = ring[i + 1];
        if (a.x == b.x && a.x > x && std::min(a.y, b.y) <= y && std::max(a.y, b.y) > y) {
            inside = !inside;
        }
    }
    return inside;
}

struct Segment {
    OutlinePoint a;
    OutlinePoint b;
};

// Whether two axis-parallel segments share any point other than a common
// end point of both.
inline bool MeetBadly(const Segment& s, const Segment& t) {
    const std::int64_t sx0 = std::min(s.a.x, s.b.x), sx1 = std::max(s.a.x, s.b.x);
    const std::int64_t sy0 = std::min(s.a.y, s.b.y), sy1 = std::max(s.a.y, s.b.y);
    const std::int64_t tx0 = std::min(t.a.x, t.b.x), tx1 = std::max(t.a.x, t.b.x);
    const std::int64_t ty0 = std::min(t.a.y, t.b.y), ty1 = std::max(t.a.y, t.b.y);
    const std::int64_t x0 = std::max(sx0, tx0), x1 = std::min(sx1, tx1);
    const std::int64_t y0 = std::max(sy0, ty0), y1 = std::min(sy1, ty1);
    if (x0 > x1 || y0 > y1) {
        return false;  // apart
    }
    if (x0 != x1 || y0 != y1) {
        return true;  // overlapping along a length
    }
    const OutlinePoint p{x0, y0};
    const bool endOfS = p == s.a || p == s.b;
    const bool endOfT = p == t.a || p == t.b;
    return !(endOfS && endOfT);
}

}  // namespace OutlineCheckDetail

// Answers an empty text when the outlines are valid and cover exactly the
// cells of their zones in labels (width x height, row-major, 0 no zone),
// else the first fault found. turnsOnly: every vertex must be a turn (false
// for outlines that keep the junctions of shared borders).
inline std::string CheckOutlines(const std::vector<OutlineFeature>& features,
                                 const std::vector<std::uint32_t>& labels, std::int32_t width,
                                 std::int32_t height, bool turnsOnly = true) {
    using namespace OutlineCheckDetail;
    std::vector<int> covered(labels.size(), 0);
    for (const OutlineFeature& feature : features) {
        std::vector<Segment> segments;
        std::vector<std::size_t> ringOf;
        std::size_t ringNumber = 0;
        std::int64_t doubledArea = 0;
        for (std::size_t p = 0; p < feature.polygons.size(); ++p) {
            const OutlinePolygon& polygon = feature.polygons[p];
            if (polygon.empty()) {
                return Where(feature, p, 0) + "no rings";
            }
            for (std::size_t r = 0; r < polygon.size(); ++r, ++ringNumber) {
                const OutlineRing& ring = polygon[r];
                const std::string where = Where(feature, p, r);
                if (ring.size() < 5 || ring.front() != ring.back()) {
                    return where + "not closed or fewer than four corners";
                }
                const std::size_t n = ring.size() - 1;
                for (std::size_t i = 0; i < n; ++i) {
                    const OutlinePoint& a = ring[i];
                    const OutlinePoint& b = ring[i + 1];
                    const OutlinePoint& c = ring[(i + 2) % n == 0 ? 0 : (i + 2) % n];
                    if ((a.x != b.x) == (a.y != b.y)) {
                        return where + "an edge not along the pixel edges";
                    }
                    if (turnsOnly && (a.x == b.x) == (b.x == c.x)) {
                        return where + "a vertex that is not a turn";
                    }
                    if ((b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0) {
                        return where + "an edge turning back on itself";
                    }
                    for (std::size_t k = 0; k < i; ++k) {
                        if (ring[k] == a) {
                            return where + "passes a point twice";
                        }
                    }
                    segments.push_back({a, b});
                    ringOf.push_back(ringNumber);
                }
                const std::int64_t area = DoubledArea(ring);
                if ((r == 0) != (area > 0)) {
                    return where +
                           (r == 0 ? "outer ring not counter-clockwise" : "hole not clockwise");
                }
                doubledArea += area;
                if (r > 0) {
                    // The cells on both sides of the hole's first unit edge
                    // lie inside the outer ring.
                    const OutlinePoint& a = ring[0];
                    const OutlinePoint& b = ring[1];
                    const std::int64_t cx = a.y == b.y ? std::min(a.x, b.x) : a.x;
                    const std::int64_t cy = a.y == b.y ? a.y : std::min(a.y, b.y);
                    const bool inside =
                        a.y == b.y
                            ? CellInside(polygon[0], cx, cy) && CellInside(polygon[0], cx, cy - 1)
                            : CellInside(polygon[0], cx, cy) && CellInside(polygon[0], cx - 1, cy);
                    if (!inside) {
                        return where + "hole outside its outer ring";
                    }
                }
            }
        }
        for (std::size_t i = 0; i < segments.size(); ++i) {
            for (std::size_t j = i + 1; j < segments.size(); ++j) {
                // Edges in a row of one ring meet at their shared vertex.
                const bool neighbours = ringOf[i] == ringOf[j] && (segments[i].b == segments[j].a ||
                                                                   segments[j].b == segments[i].a);
                if (!neighbours && MeetBadly(segments[i], segments[j])) {
                    return "zone " + std::to_string(feature.zone) + ": rings cross or overlap";
                }
            }
        }
        if (doubledArea != 2 * static_cast<std::int64_t>(feature.cells)) {
            return "zone " + std::to_string(feature.zone) + ": area " +
                   std::to_string(doubledArea / 2) + " but " + std::to_string(feature.cells) +
                   " cells";
        }
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                bool inside = false;
                for (const OutlinePolygon& polygon : feature.polygons) {
                    for (const OutlineRing& ring : polygon) {
                        inside = inside != CellInside(ring, x, y);
                    }
                }
                const std::size_t at = static_cast<std::size_t>(y) * width + x;
                if (inside != (labels[at] == feature.zone)) {
                    return "zone " + std::to_string(feature.zone) + ": cell " + std::to_string(x) +
                           "," + std::to_string(y) +
                           (inside ? " inside but not its own" : " its own but outside");
                }
                covered[at] += inside ? 1 : 0;
            }
        }
    }
    for (std::size_t at = 0; at < labels.size(); ++at) {
        if (labels[at] != 0 && covered[at] != 1) {
            return "cell " + std::to_string(at % width) + "," + std::to_string(at / width) +
                   " in " + std::to_string(covered[at]) + " features";
        }
    }
    return {};
}

}  // namespace HalvoraTest

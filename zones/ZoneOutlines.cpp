// Orvo::Tessel::ZoneOutlines: the sweep over the lines between rows, the walk
// of the linked vertices into rings, and the order of several parts' rings.
#include "zones/ZoneOutlines.h"

#include <algorithm>

#include "memory/LargeBuffer.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Tessel {

namespace {

// The four edges that meet at a point of a line (ZoneOutlines.h): above and
// below it, on its left and on its right.
enum class Side : std::uint8_t { Above, Below, Left, Right, None };

// Whether the cell centre (px, py), in doubled coordinates, lies inside the
// ring: the vertical edges to its right that it is level with.
template <typename ForEachEdge>
bool Inside(std::int64_t px, std::int64_t py, ForEachEdge&& forEachEdge) {
    bool inside = false;
    forEachEdge([&](const ZoneOutlines::Point& a, const ZoneOutlines::Point& b) {
        if (a.x != b.x || 2 * std::int64_t{a.x} < px) {
            return;
        }
        const std::int64_t low = 2 * std::int64_t{std::min(a.y, b.y)};
        const std::int64_t high = 2 * std::int64_t{std::max(a.y, b.y)};
        if (py > low && py < high) {
            inside = !inside;
        }
    });
    return inside;
}

}  // namespace

void ZoneOutlines::Trace(const ZoneLabeller& labeller) {
    // The labeller's zones are 4-connected: each is one part.
    zoneCount = labeller.GetZoneCount();
    junctions = false;
    partZone.clear();
    Sweep(labeller.GetWidth(), labeller.GetHeight(), zoneCount, [&](std::int32_t y, auto&& emit) {
        for (const auto run : labeller.Runs(y)) {
            emit(RowRun{run.start, run.end, run.zone});
        }
    });
}

// The raster's zones need not be 4-connected: its runs are joined into
// parts first (runs of one zone overlapping in two rows, union-find, each
// tree's root the part's first run), and the parts are traced.
void ZoneOutlines::Trace(const std::uint32_t* labels, std::int32_t newWidth, std::int32_t newHeight,
                         std::size_t rowLength, std::uint32_t newZoneCount, Junctions keep) {
    if (newWidth < 0 || newHeight < 0) {
        throw std::invalid_argument("outlines of a grid of negative size");
    }
    zoneCount = newZoneCount;
    junctions = keep == Junctions::Kept;
    const auto n = static_cast<std::uint32_t>(newWidth);
    struct PartRun {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t part;  // while joining: the parent run
    };
    std::vector<PartRun> runs;
    std::vector<std::size_t> rowStarts{0};
    std::vector<std::uint32_t> runZone;
    auto root = [&](std::uint32_t i) {
        while (runs[i].part != i) {
            runs[i].part = runs[runs[i].part].part;
            i = runs[i].part;
        }
        return i;
    };
    for (std::int32_t y = 0; y < newHeight; ++y) {
        const std::uint32_t* row = labels + static_cast<std::size_t>(y) * rowLength;
        std::size_t touching = y > 0 ? rowStarts[static_cast<std::size_t>(y) - 1] : 0;
        const std::size_t aboveEnd = runs.size();
        std::uint32_t x = 0;
        while (x < n) {
            const std::uint32_t zone = row[x];
            const std::uint32_t start = x;
            while (x < n && row[x] == zone) {
                ++x;
            }
            if (zone == 0) {
                continue;
            }
            if (zone > zoneCount || runs.size() >= Unlinked) {
                throw std::invalid_argument("outlines: a label above the zone count");
            }
            const auto self = static_cast<std::uint32_t>(runs.size());
            runs.push_back(PartRun{start, x, self});
            runZone.push_back(zone);
            while (touching < aboveEnd && runs[touching].end <= start) {
                ++touching;
            }
            for (std::size_t k = touching; k < aboveEnd && runs[k].start < x; ++k) {
                if (runZone[k] != zone) {
                    continue;
                }
                const std::uint32_t a = root(static_cast<std::uint32_t>(k));
                const std::uint32_t b = root(self);
                runs[std::max(a, b)].part = std::min(a, b);
            }
        }
        rowStarts.push_back(runs.size());
    }
    // Parts numbered 1.. in the order of their first runs.
    partZone.assign(1, 0);
    for (std::uint32_t i = 0; i < runs.size(); ++i) {
        if (runs[i].part == i) {
            partZone.push_back(runZone[i]);
            runs[i].part = static_cast<std::uint32_t>(partZone.size() - 1);
        } else {
            runs[i].part = runs[runs[i].part].part;
        }
    }
    Sweep(newWidth, newHeight, static_cast<std::uint32_t>(partZone.size() - 1),
          [&](std::int32_t y, auto&& emit) {
              for (std::size_t i = rowStarts[static_cast<std::size_t>(y)];
                   i < rowStarts[static_cast<std::size_t>(y) + 1]; ++i) {
                  emit(RowRun{runs[i].start, runs[i].end, runs[i].part});
              }
          });
    std::vector<std::uint32_t>().swap(partZone);
}

ZoneOutlines::VertexStore::~VertexStore() {
    Memory::LargeBuffer::Free(data, reserved);
}

void ZoneOutlines::VertexStore::Grow() {
    const std::size_t bigger = std::max<std::size_t>(2 * reserved, 4096 * sizeof(Vertex));
    data = static_cast<Vertex*>(data == nullptr
                                    ? Memory::LargeBuffer::Allocate(bigger)
                                    : Memory::LargeBuffer::Reallocate(data, reserved, bigger));
    reserved = bigger;
}

std::span<const ZoneOutlines::Ring> ZoneOutlines::GetZoneRings(std::uint32_t zone) const {
    const ZoneInfo& info = zones.at(zone);
    return {rings.data() + info.firstRing, info.ringCount};
}

std::size_t ZoneOutlines::GetMemoryBytes() const {
    return vertices.bytes() + rings.capacity() * sizeof(Ring) +
           zones.capacity() * sizeof(ZoneInfo) +
           (above.capacity() + below.capacity()) * sizeof(Edge);
}

void ZoneOutlines::Begin(std::int32_t newWidth, std::int32_t newHeight,
                         std::uint32_t newPartCount) {
    if (newWidth < 0 || newHeight < 0) {
        throw std::invalid_argument("outlines of a grid of negative size");
    }
    width = newWidth;
    height = newHeight;
    partCount = newPartCount;
    vertices.clear();
    rings.clear();
    zones.assign(std::size_t{zoneCount} + 1, ZoneInfo());
    above.clear();
    below.clear();
    rowEnd = 0;
    rowZone = 0;
}

void ZoneOutlines::AddRun(std::int32_t y, const RowRun& run) {
    if (run.start < static_cast<std::uint32_t>(rowEnd) || run.end <= run.start ||
        run.end > static_cast<std::uint32_t>(width) || run.zone == 0 || run.zone > partCount) {
        throw std::invalid_argument("outlines: a run out of order, outside its row or zone");
    }
    const auto start = static_cast<std::int32_t>(run.start);
    const auto end = static_cast<std::int32_t>(run.end);
    if (start > rowEnd) {
        // Cells of no zone before the run.
        if (rowZone != 0) {
            below.push_back(Edge{rowEnd, rowZone, 0, Unlinked, Unlinked});
        }
        rowZone = 0;
    }
    if (rowZone != run.zone) {
        below.push_back(Edge{start, rowZone, run.zone, Unlinked, Unlinked});
    }
    rowEnd = end;
    rowZone = run.zone;
    ZoneInfo& info = zones[partZone.empty() ? run.zone : partZone[run.zone]];
    if (info.cells == 0) {
        info.box = Box{start, y, end, y + 1};
    } else {
        info.box.minX = std::min(info.box.minX, start);
        info.box.maxX = std::max(info.box.maxX, end);
        info.box.maxY = y + 1;
    }
    info.cells += run.end - run.start;
}

void ZoneOutlines::EndRow() {
    if (rowZone != 0) {
        below.push_back(Edge{rowEnd, rowZone, 0, Unlinked, Unlinked});
    }
    rowEnd = 0;
    rowZone = 0;
}

std::uint32_t ZoneOutlines::NewVertex(std::int32_t x, std::int32_t y, std::uint32_t zone) {
    if (vertices.size() >= Unlinked) {
        throw std::length_error("more outline vertices than 2^32 - 1");
    }
    vertices.push_back(Vertex{x, y, Unlinked, zone});
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

void ZoneOutlines::Link(std::uint32_t from, std::uint32_t to) {
    // Every edge is met at both of its ends by construction; a broken link
    // would be a fault of the sweep, never of the input.
    if (from == Unlinked || to == Unlinked || vertices[from].next != Unlinked) {
        throw std::logic_error("outline tracing lost an edge");
    }
    vertices[from].next = to;
}

void ZoneOutlines::SweepLine(std::int32_t y) {
    std::size_t i = 0;
    std::size_t j = 0;
    std::uint32_t zoneAbove = 0;  // the zones just right of the last point
    std::uint32_t zoneBelow = 0;
    // The left ends of the horizontal edges open along the line: the zone
    // below's (running right) and the zone above's (running left).
    std::uint32_t openBelow = Unlinked;
    std::uint32_t openAbove = Unlinked;
    while (i < above.size() || j < below.size()) {
        const std::int32_t x = std::min(i < above.size() ? above[i].x : width + 1,
                                        j < below.size() ? below[j].x : width + 1);
        Edge* a = i < above.size() && above[i].x == x ? &above[i++] : nullptr;
        Edge* b = j < below.size() && below[j].x == x ? &below[j++] : nullptr;
        const std::uint32_t nw = a != nullptr ? a->left : zoneAbove;
        const std::uint32_t ne = a != nullptr ? a->right : zoneAbove;
        const std::uint32_t sw = b != nullptr ? b->left : zoneBelow;
        const std::uint32_t se = b != nullptr ? b->right : zoneBelow;
        const std::uint32_t wasOpenBelow = openBelow;
        const std::uint32_t wasOpenAbove = openAbove;

        // A turn of zone's outline at this point, arriving by edge `in` and
        // leaving by edge `out`.
        auto turn = [&](std::uint32_t zone, Side in, Side out) {
            const std::uint32_t v = NewVertex(x, y, zone);
            switch (in) {
                case Side::Above:  // down the edge above (zone on its left)
                    Link(a->down, v);
                    break;
                case Side::Below:  // up the edge below (zone on its right)
                    b->up = v;
                    break;
                case Side::Left:  // right along the line (zone below)
                    Link(wasOpenBelow, v);
                    break;
                case Side::Right:  // left along the line (zone above)
                    openAbove = v;
                    break;
                case Side::None:
                    break;
            }
            switch (out) {
                case Side::Above:  // up the edge above (zone on its right)
                    Link(v, a->up);
                    break;
                case Side::Below:  // down the edge below (zone on its left)
                    b->down = v;
                    break;
                case Side::Left:  // left along the line (zone above)
                    Link(v, wasOpenAbove);
                    break;
                case Side::Right:  // right along the line (zone below)
                    openBelow = v;
                    break;
                case Side::None:
                    break;
            }
        };

        const std::uint32_t corners[4] = {nw, ne, sw, se};
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t zone = corners[k];
            if (zone == 0 || std::find(corners, corners + k, zone) != corners + k) {
                continue;
            }
            const bool inNw = nw == zone;
            const bool inNe = ne == zone;
            const bool inSw = sw == zone;
            const bool inSe = se == zone;
            // The two diagonal cells alone (of one part): each visit of the
            // point turns around one of the two other cells, so that the
            // part's ring meets the point once and a hole touching it
            // there is a ring of its own.
            if (inNw && inSe && !inNe && !inSw) {
                turn(zone, Side::Above, Side::Right);
                turn(zone, Side::Below, Side::Left);
                continue;
            }
            if (inNe && inSw && !inNw && !inSe) {
                turn(zone, Side::Right, Side::Below);
                turn(zone, Side::Left, Side::Above);
                continue;
            }
            const Side in = inNw && !inNe   ? Side::Above
                            : inSe && !inSw ? Side::Below
                            : inSw && !inNw ? Side::Left
                            : inNe && !inSe ? Side::Right
                                            : Side::None;
            const Side out = inNe && !inNw   ? Side::Above
                             : inSw && !inSe ? Side::Below
                             : inNw && !inSw ? Side::Left
                             : inSe && !inNe ? Side::Right
                                             : Side::None;
            if (in == Side::None) {
                continue;
            }
            // Straight on: a vertex only where the zone across changes and
            // junctions are asked for.
            if (in == Side::Above && out == Side::Below && !(junctions && ne != se)) {
                b->down = a->down;
            } else if (in == Side::Below && out == Side::Above && !(junctions && nw != sw)) {
                b->up = a->up;
            } else if (in == Side::Left && out == Side::Right && !(junctions && nw != ne)) {
                continue;
            } else if (in == Side::Right && out == Side::Left && !(junctions && sw != se)) {
                continue;
            } else {
                turn(zone, in, out);
            }
        }
        zoneAbove = ne;
        zoneBelow = se;
    }
}

void ZoneOutlines::Finish() {
    above.clear();
    below.clear();
    // The rings, in the order of their first (top-left) vertices.
    std::vector<Ring> found;
    std::vector<bool> visited(vertices.size(), false);
    const auto count = static_cast<std::uint32_t>(vertices.size());
    for (std::uint32_t first = 0; first < count; ++first) {
        if (visited[first]) {
            continue;
        }
        const std::uint32_t part = vertices[first].zone;
        Ring ring{first, 0, 0, partZone.empty() ? part : partZone[part]};
        std::uint32_t at = first;
        do {
            const std::uint32_t next = vertices[at].next;
            if (next == Unlinked || (visited[next] && next != first)) {
                throw std::logic_error("outline tracing left a ring open");
            }
            visited[at] = true;
            ring.doubledArea += std::int64_t{vertices[at].x} * vertices[next].y -
                                std::int64_t{vertices[next].x} * vertices[at].y;
            ++ring.count;
            at = next;
        } while (at != first);
        found.push_back(ring);
        ++zones[ring.zone].ringCount;
    }
    // Grouped by zone, keeping that order within a zone.
    std::uint32_t offset = 0;
    for (ZoneInfo& info : zones) {
        info.firstRing = offset;
        offset += info.ringCount;
        info.ringCount = 0;
    }
    rings.resize(found.size());
    for (const Ring& ring : found) {
        ZoneInfo& info = zones[ring.zone];
        rings[info.firstRing + info.ringCount++] = ring;
        info.parts += ring.IsOuter() ? 1 : 0;
    }
    for (ZoneInfo& info : zones) {
        if (info.ringCount != 0 && (info.parts != 1 || !rings[info.firstRing].IsOuter())) {
            OrderParts(info);
        }
    }
}

void ZoneOutlines::OrderParts(ZoneInfo& info) {
    const std::span<Ring> own(rings.data() + info.firstRing, info.ringCount);
    std::vector<std::uint32_t> outers;
    for (std::uint32_t r = 0; r < own.size(); ++r) {
        if (own[r].IsOuter()) {
            outers.push_back(r);
        }
    }
    // Each ring's part: an outer ring's own index among the outer rings; a
    // hole's, the smallest outer ring around a cell beside its first edge
    // (parts lie inside each other's holes, never across each other).
    std::vector<std::uint32_t> partOf(own.size(), 0);
    for (std::uint32_t r = 0; r < own.size(); ++r) {
        if (own[r].IsOuter()) {
            partOf[r] = static_cast<std::uint32_t>(std::find(outers.begin(), outers.end(), r) -
                                                   outers.begin());
            continue;
        }
        const Vertex& first = vertices[own[r].first];
        const Vertex& second = vertices[first.next];
        // The centre of the cell after the first unit of the first edge.
        const std::int64_t px = first.y == second.y
                                    ? 2 * std::int64_t{std::min(first.x, second.x)} + 1
                                    : 2 * std::int64_t{first.x} + 1;
        const std::int64_t py = first.y == second.y
                                    ? 2 * std::int64_t{first.y} + 1
                                    : 2 * std::int64_t{std::min(first.y, second.y)} + 1;
        std::int64_t smallest = 0;
        for (std::uint32_t p = 0; p < outers.size(); ++p) {
            const Ring& outer = own[outers[p]];
            const bool inside = Inside(px, py, [&](auto&& edge) {
                std::uint32_t at = outer.first;
                for (std::uint32_t n = 0; n < outer.count; ++n) {
                    const Vertex& v = vertices[at];
                    const Vertex& w = vertices[v.next];
                    edge(Point{v.x, v.y}, Point{w.x, w.y});
                    at = v.next;
                }
            });
            if (inside && (smallest == 0 || outer.doubledArea < smallest)) {
                smallest = outer.doubledArea;
                partOf[r] = p;
            }
        }
    }
    std::vector<Ring> ordered(own.begin(), own.end());
    std::vector<std::uint32_t> order(own.size());
    for (std::uint32_t r = 0; r < own.size(); ++r) {
        order[r] = r;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t l, std::uint32_t r) {
        if (partOf[l] != partOf[r]) {
            return partOf[l] < partOf[r];
        }
        return ordered[l].IsOuter() && !ordered[r].IsOuter();
    });
    for (std::uint32_t r = 0; r < own.size(); ++r) {
        own[r] = ordered[order[r]];
    }
}

}  // namespace Orvo::Tessel

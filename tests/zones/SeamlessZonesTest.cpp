// Seamless zones: the border cells given to the nearest zone (ties to the
// smallest number), checked against a plain search from each cell on random
// maps, and a 3 x 3 grid of zones with thick lines whose outlines tile the
// picture and share every border vertex for vertex.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "support/DrawnMaps.h"
#include "support/OutlineChecker.h"
#include "zones/SeamlessZones.h"
#include "zones/ZoneLabeller.h"
#include "zones/ZoneOutlines.h"

namespace {

using Orvo::Tessel::SeamlessZones;
using Orvo::Tessel::ZoneLabeller;
using Orvo::Tessel::ZoneOutlines;

struct Labelled {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t zones = 0;
    std::vector<std::uint32_t> labels;
};

Labelled LabelPicture(const HalvoraTest::Picture& picture) {
    const std::vector<std::uint8_t> bits = picture.Bits();
    ZoneLabeller labeller;
    Labelled result{picture.width, picture.height,
                    labeller.LabelPixels(bits.data(), picture.width, picture.height,
                                         std::size_t(picture.width) * 4),
                    std::vector<std::uint32_t>(std::size_t(picture.width) * picture.height)};
    labeller.WriteLabels(result.labels.data(), std::size_t(picture.width));
    return result;
}

// The zone a border cell should get, by a search of its own: the smallest
// zone among those fewest steps away through border cells.
std::uint32_t NearestZone(const Labelled& map, std::int32_t cx, std::int32_t cy) {
    const std::int32_t w = map.width;
    std::vector<int> distance(map.labels.size(), -1);
    std::deque<std::pair<std::int32_t, std::int32_t>> queue{{cx, cy}};
    distance[std::size_t(cy) * w + cx] = 0;
    int found = -1;
    std::uint32_t best = 0;
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        const int d = distance[std::size_t(y) * w + x];
        if (found >= 0 && d >= found) {
            break;
        }
        const std::int32_t steps[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& s : steps) {
            if (s[0] < 0 || s[1] < 0 || s[0] >= w || s[1] >= map.height) {
                continue;
            }
            const std::size_t at = std::size_t(s[1]) * w + s[0];
            if (map.labels[at] != 0) {
                found = d + 1;
                best = best == 0 ? map.labels[at] : std::min(best, map.labels[at]);
            } else if (distance[at] < 0) {
                distance[at] = d + 1;
                queue.push_back({s[0], s[1]});
            }
        }
    }
    return best;
}

TEST(SeamlessZonesTest, EveryBorderCellGoesToItsNearestZoneTiesToTheSmallest) {
    std::mt19937 random(99);
    for (auto shape : {HalvoraTest::RandomShape::Noise, HalvoraTest::RandomShape::DiagonalLines,
                       HalvoraTest::RandomShape::GappedWalls}) {
        for (int trial = 0; trial < 10; ++trial) {
            const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 25);
            const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 25);
            const Labelled map =
                LabelPicture(HalvoraTest::RandomPicture(random, shape, width, height));
            std::vector<std::uint32_t> grown = map.labels;
            const std::uint64_t given = SeamlessZones::Grow(grown.data(), width, height, width);
            SCOPED_TRACE(::testing::Message()
                         << "trial " << trial << " " << width << "x" << height);
            std::uint64_t borders = 0;
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::size_t at = std::size_t(y) * width + x;
                    if (map.labels[at] != 0) {
                        ASSERT_EQ(grown[at], map.labels[at]);
                        continue;
                    }
                    ++borders;
                    ASSERT_EQ(grown[at], NearestZone(map, x, y)) << "cell " << x << "," << y;
                }
            }
            EXPECT_EQ(given, map.zones == 0 ? 0 : borders);
        }
    }
}

// Every edge between two zones is in both zones' rings with the same two
// vertices (once each way); every other edge lies on the picture's edge.
std::string CheckSharedBorders(const ZoneOutlines& outlines) {
    using Edge = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
    std::set<Edge> edges;
    for (std::uint32_t zone = 1; zone <= outlines.GetZoneCount(); ++zone) {
        for (const auto& ring : outlines.GetZoneRings(zone)) {
            std::vector<ZoneOutlines::Point> points;
            outlines.ForEachPoint(ring, [&](const ZoneOutlines::Point& p) { points.push_back(p); });
            for (std::size_t i = 0; i < points.size(); ++i) {
                const auto& a = points[i];
                const auto& b = points[(i + 1) % points.size()];
                edges.insert({a.x, a.y, b.x, b.y});
            }
        }
    }
    for (const auto& [ax, ay, bx, by] : edges) {
        const bool onPictureEdge = (ax == bx && (ax == 0 || ax == outlines.GetWidth())) ||
                                   (ay == by && (ay == 0 || ay == outlines.GetHeight()));
        if (!onPictureEdge && edges.count({bx, by, ax, ay}) == 0) {
            return "edge " + std::to_string(ax) + "," + std::to_string(ay) + " - " +
                   std::to_string(bx) + "," + std::to_string(by) + " has no twin";
        }
    }
    return {};
}

TEST(SeamlessZonesTest, ThreeByThreeGridWithThickLinesTilesThePicture) {
    // Zones of 5 x 5 cells between lines 3 cells thick, lines round the
    // picture too (2 cells thick there).
    std::vector<std::string> rows;
    const std::string line(2 + 3 * 5 + 2 * 3 + 2, '#');
    auto band = [&](int height) {
        for (int i = 0; i < height; ++i) {
            rows.push_back(line);
        }
    };
    band(2);
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 5; ++i) {
            rows.push_back("##.....###.....###.....##");
        }
        band(row < 2 ? 3 : 2);
    }
    const Labelled map = LabelPicture(HalvoraTest::Draw(rows));
    ASSERT_EQ(map.zones, 9u);
    std::vector<std::uint32_t> grown = map.labels;
    SeamlessZones::Grow(grown.data(), map.width, map.height, map.width);
    // The centre of the first crossing is two steps from zones 1, 2, 4 and
    // 5: it goes to 1. The middle of a line goes to the zone counted first.
    EXPECT_EQ(grown[std::size_t(8) * map.width + 8], 1u);
    EXPECT_EQ(grown[std::size_t(4) * map.width + 8], 1u);
    EXPECT_EQ(grown[std::size_t(8) * map.width + 4], 1u);
    EXPECT_EQ(grown[std::size_t(4) * map.width + 9], 2u);

    ZoneOutlines outlines;
    outlines.Trace(grown.data(), map.width, map.height, map.width, map.zones,
                   ZoneOutlines::Junctions::Kept);
    std::uint64_t cells = 0;
    std::vector<HalvoraTest::OutlineFeature> features;
    for (std::uint32_t zone = 1; zone <= 9; ++zone) {
        EXPECT_EQ(outlines.GetZonePartCount(zone), 1u) << "zone " << zone;
        EXPECT_GT(outlines.GetZoneCells(zone), 25u) << "zone " << zone;
        cells += outlines.GetZoneCells(zone);
        HalvoraTest::OutlineFeature feature{zone, outlines.GetZoneCells(zone), {{}}};
        for (const auto& ring : outlines.GetZoneRings(zone)) {
            HalvoraTest::OutlineRing points;
            outlines.ForEachPoint(ring, [&](const ZoneOutlines::Point& p) {
                points.push_back({p.x, p.y});
            });
            points.push_back(points.front());
            feature.polygons.front().push_back(points);
        }
        features.push_back(feature);
    }
    EXPECT_EQ(cells, std::uint64_t(map.width) * map.height);
    EXPECT_EQ(HalvoraTest::CheckOutlines(features, grown, map.width, map.height, false), "");
    EXPECT_EQ(CheckSharedBorders(outlines), "");
}

// Zone 2 runs straight down past the point where 1 and 3 meet: with the
// junctions kept it has a vertex there too, without them it does not.
TEST(SeamlessZonesTest, JunctionsGiveNeighboursTheSameVertices) {
    const std::vector<std::uint32_t> labels = {1, 1, 2, 3, 3, 2};
    ZoneOutlines kept;
    kept.Trace(labels.data(), 3, 2, 3, 3, ZoneOutlines::Junctions::Kept);
    EXPECT_EQ(CheckSharedBorders(kept), "");
    std::string ring;
    kept.ForEachPoint(kept.GetZoneRings(2)[0], [&](const ZoneOutlines::Point& p) {
        ring += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    });
    EXPECT_EQ(ring, "2,0 3,0 3,2 2,2 2,1 ");
    ZoneOutlines dropped;
    dropped.Trace(labels.data(), 3, 2, 3, 3);
    EXPECT_EQ(CheckSharedBorders(dropped), "edge 2,0 - 2,1 has no twin");
}

TEST(SeamlessZonesTest, APictureWithoutZonesKeepsItsLabels) {
    std::vector<std::uint32_t> labels(12, 0);
    EXPECT_EQ(SeamlessZones::Grow(labels.data(), 4, 3, 4), 0u);
    EXPECT_EQ(labels, std::vector<std::uint32_t>(12, 0));
}

}  // namespace

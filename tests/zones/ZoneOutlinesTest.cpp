// The zone outlines: hand-drawn label maps with their rings written out,
// random maps through the labeller and random labels of zones in many parts,
// each checked for validity and exact cover (support/OutlineChecker.h).
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/DrawnMaps.h"
#include "support/OutlineChecker.h"
#include "zones/ZoneLabeller.h"
#include "zones/ZoneOutlines.h"

namespace {

using HalvoraTest::OutlineFeature;
using Orvo::Tessel::ZoneLabeller;
using Orvo::Tessel::ZoneOutlines;

// Labels drawn as text: '1'-'9' the zone, anything else no zone.
struct Labels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The highest digit drawn, not the number of distinct ones: rows "1." and ".3" give 3,
    // although zone 2 has no cell.
    std::uint32_t zones = 0;
    // Row by row from the top with no padding, so the cell at (x, y) is at y * width + x and the
    // stride handed to Trace equals the width.
    std::vector<std::uint32_t> cells;
};

// Takes the width from the first row, so there must be at least one row and all rows must be
// equally long; neither is checked here, and a shorter row would shift the cells after it.
Labels DrawLabels(const std::vector<std::string>& rows) {
    Labels labels;
    labels.height = static_cast<std::int32_t>(rows.size());
    labels.width = static_cast<std::int32_t>(rows.front().size());
    for (const std::string& row : rows) {
        for (char c : row) {
            const std::uint32_t zone =
                c >= '1' && c <= '9' ? static_cast<std::uint32_t>(c - '0') : 0;
            labels.cells.push_back(zone);
            labels.zones = std::max(labels.zones, zone);
        }
    }
    return labels;
}

// A zone's rings as text: "x,y x,y ...", rings of a part joined by " / ",
// parts by " | ".
std::string Describe(const ZoneOutlines& outlines, std::uint32_t zone) {
    std::string text;
    // Relies on each part's outer ring coming before its holes, because the separator is picked
    // from the ring about to be written. The first ring gets none since the text is still empty; a
    // second outer ring then gives "0,0 1,0 1,1 0,1 | 1,1 2,1 2,2 1,2".
    for (const ZoneOutlines::Ring& ring : outlines.GetZoneRings(zone)) {
        if (!text.empty()) {
            text += ring.IsOuter() ? " | " : " / ";
        }
        // Starts afresh for each ring, so spaces stand only between points and never straight
        // after a separator.
        bool first = true;
        outlines.ForEachPoint(ring, [&](const ZoneOutlines::Point& point) {
            if (!first) {
                text += ' ';
            }
            text += std::to_string(point.x);
            text += ',';
            text += std::to_string(point.y);
            first = false;
        });
    }
    return text;
}

// The outlines as the checker reads them: rings closed, grouped in parts.
std::vector<OutlineFeature> Features(const ZoneOutlines& outlines) {
    std::vector<OutlineFeature> features;
    // Zones count from 1. A zone without cells still yields a feature, with no polygons, so the
    // features stay in step with the zone numbers.
    for (std::uint32_t zone = 1; zone <= outlines.GetZoneCount(); ++zone) {
        OutlineFeature feature{zone, outlines.GetZoneCells(zone), {}};
        for (const ZoneOutlines::Ring& ring : outlines.GetZoneRings(zone)) {
            // An outer ring opens a new polygon and the holes after it go into that one. A hole
            // arriving before any outer ring would make the back() below act on an empty list.
            if (ring.IsOuter()) {
                feature.polygons.emplace_back();
            }
            HalvoraTest::OutlineRing points;
            outlines.ForEachPoint(ring, [&](const ZoneOutlines::Point& point) {
                points.push_back({point.x, point.y});
            });
            // ForEachPoint gives each corner once, four for a square, so the first point is
            // repeated here to close the ring. This needs a ring of at least one point.
            points.push_back(points.front());
            feature.polygons.back().push_back(points);
        }
        features.push_back(feature);
    }
    return features;
}

struct DrawnCase {
    const char* name;
    std::vector<std::string> rows;
    // One text per zone in the form Describe writes, with zone n at index n - 1. The comparison is
    // exact, so the starting corner, the direction and the order of rings all count.
    std::vector<std::string> rings;  // zone 1, 2, ...
};

const std::vector<DrawnCase>& DrawnCases() {
    // Coordinates are cell corners with y growing downwards, so the cell in column 1, row 1 runs
    // from 1,1 to 2,2. Outer rings start at their top left corner and go right first; holes start
    // at theirs and go down first, the opposite way round. Only corners where the outline turns
    // are listed: a side three cells long has no points in between.
    static const std::vector<DrawnCase> cases = {
        {"square", {"....", ".11.", ".11.", "...."}, {"1,1 3,1 3,3 1,3"}},
        {"one cell", {"...", ".1.", "..."}, {"1,1 2,1 2,2 1,2"}},
        {"along the edge", {"111", "1..", "1.."}, {"0,0 3,0 3,1 1,1 1,3 0,3"}},
        {"whole picture", {"11", "11"}, {"0,0 2,0 2,2 0,2"}},
        {"ring with a hole", {"111", "1.1", "111"}, {"0,0 3,0 3,3 0,3 / 1,1 1,2 2,2 2,1"}},
        {"nested rings",
         {"1111111", "1.....1", "1.222.1", "1.232.1", "1.222.1", "1.....1", "1111111"},
         {"0,0 7,0 7,7 0,7 / 1,1 1,6 6,6 6,1", "2,2 5,2 5,5 2,5 / 3,3 3,4 4,4 4,3",
          "3,3 4,3 4,4 3,4"}},
        {"neighbours sharing a side", {"112", "112"}, {"0,0 2,0 2,2 0,2", "2,0 3,0 3,2 2,2"}},
        {"two zones touching at a corner", {"1.", ".2"}, {"0,0 1,0 1,1 0,1", "1,1 2,1 2,2 1,2"}},
        // 4-connected, meeting itself at (2,2): the hole touches the shell.
        {"zone touching itself at a corner (rising)",
         {"111", "1.1", "11."},
         {"0,0 3,0 3,2 2,2 2,3 0,3 / 1,1 1,2 2,2 2,1"}},
        {"zone touching itself at a corner (falling)",
         {"111", "1.1", ".11"},
         {"0,0 3,0 3,3 1,3 1,2 0,2 / 1,1 1,2 2,2 2,1"}},
        // Not 4-connected: two parts meeting at a corner.
        {"zone in two parts touching at a corner",
         {"1.", ".1"},
         {"0,0 1,0 1,1 0,1 | 1,1 2,1 2,2 1,2"}},
        {"part inside another part's hole",
         {"11111", "1...1", "1.1.1", "1...1", "11111"},
         {"0,0 5,0 5,5 0,5 / 1,1 1,4 4,4 4,1 | 2,2 3,2 3,3 2,3"}},
        {"staircase", {"1..", "11.", "111"}, {"0,0 1,0 1,1 2,1 2,2 3,2 3,3 0,3"}},
    };
    return cases;
}

TEST(ZoneOutlinesTest, DrawnMapsGiveTheirRingsAndPassTheChecker) {
    for (const DrawnCase& drawn : DrawnCases()) {
        SCOPED_TRACE(drawn.name);
        const Labels labels = DrawLabels(drawn.rows);
        ZoneOutlines outlines;
        outlines.Trace(labels.cells.data(), labels.width, labels.height,
                       static_cast<std::size_t>(labels.width), labels.zones);
        // Must stop the test when it fails, because the loop below indexes the expected rings by
        // zone number.
        ASSERT_EQ(outlines.GetZoneCount(), drawn.rings.size());
        for (std::uint32_t zone = 1; zone <= labels.zones; ++zone) {
            EXPECT_EQ(Describe(outlines, zone), drawn.rings[zone - 1]) << "zone " << zone;
        }
        // An empty text from the checker means it found nothing wrong. It compares the rings with
        // the cells themselves, independently of the expected texts above.
        EXPECT_EQ(HalvoraTest::CheckOutlines(Features(outlines), labels.cells, labels.width,
                                             labels.height),
                  "");
    }
}

TEST(ZoneOutlinesTest, ZoneFiguresComeFromTheRuns) {
    // Zone 1 is an L of three cells inside a box of two by two, so a cell count wrongly taken from
    // the box would give 4 and not 3.
    const Labels labels = DrawLabels({"....", ".11.", ".1..", "...2"});
    ZoneOutlines outlines;
    outlines.Trace(labels.cells.data(), labels.width, labels.height, 4, labels.zones);
    EXPECT_EQ(outlines.GetZoneCells(1), 3u);
    EXPECT_EQ(outlines.GetZoneCells(2), 1u);
    const ZoneOutlines::Box box = outlines.GetZoneBox(1);
    EXPECT_EQ(box.minX, 1);
    EXPECT_EQ(box.minY, 1);
    // The upper bounds are exclusive: the last column holding zone 1 is 2, so maxX is 3, and the
    // same holds for the rows.
    EXPECT_EQ(box.maxX, 3);
    EXPECT_EQ(box.maxY, 3);
    EXPECT_EQ(outlines.GetZonePartCount(1), 1u);
}

// The labeller's zones, traced from its runs, are the zones of its labels,
// vertex for vertex; every outline valid, one part per zone.
TEST(ZoneOutlinesTest, RandomMapsThroughTheLabellerAreValid) {
    // The fixed seed gives the same maps on each run, so the shape and trial in a failure message
    // are enough to find the map again.
    std::mt19937 random(20261216);
    for (auto shape :
         {HalvoraTest::RandomShape::Noise, HalvoraTest::RandomShape::DiagonalLines,
          HalvoraTest::RandomShape::Checkerboard, HalvoraTest::RandomShape::GappedWalls}) {
        for (int trial = 0; trial < 12; ++trial) {
            // Sizes run from 1 to 30, so maps of a single row, column or cell can come up too.
            const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 30);
            const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 30);
            const HalvoraTest::Picture picture =
                HalvoraTest::RandomPicture(random, shape, width, height);
            const std::vector<std::uint8_t> bits = picture.Bits();
            ZoneLabeller labeller;
            const std::uint32_t zones =
                labeller.LabelPixels(bits.data(), width, height, std::size_t(width) * 4);
            std::vector<std::uint32_t> labels(std::size_t(width) * height);
            labeller.WriteLabels(labels.data(), std::size_t(width));
            // Two traces of one map: this one reads the labeller's runs, the other the labels
            // written out from the same labeller. Equal texts show that both ways in give the same
            // rings in the same order.
            ZoneOutlines fromRuns;
            fromRuns.Trace(labeller);
            ZoneOutlines fromLabels;
            fromLabels.Trace(labels.data(), width, height, std::size_t(width), zones);
            SCOPED_TRACE(::testing::Message() << "shape " << static_cast<int>(shape) << " trial "
                                              << trial << " " << width << "x" << height);
            ASSERT_EQ(fromRuns.GetZoneCount(), zones);
            for (std::uint32_t zone = 1; zone <= zones; ++zone) {
                ASSERT_EQ(Describe(fromRuns, zone), Describe(fromLabels, zone));
                // The labeller numbers each 4-connected area separately, so a second part would
                // mean that a zone had been split at a corner. Labels from other sources may well
                // have several parts.
                ASSERT_EQ(fromRuns.GetZonePartCount(zone), 1u);
                ASSERT_EQ(fromRuns.GetZoneCells(zone), labeller.GetZoneArea(zone));
            }
            ASSERT_EQ(HalvoraTest::CheckOutlines(Features(fromRuns), labels, width, height), "");
        }
    }
}

// The number of 4-connected parts of each zone of the labels.
std::vector<std::uint32_t> PartCounts(const std::vector<std::uint32_t>& labels, std::int32_t width,
                                      std::int32_t height, std::uint32_t zones) {
    // One entry more than there are zones, so that a label is its own index; entry 0 stays 0
    // because unlabelled cells are skipped.
    std::vector<std::uint32_t> parts(zones + 1, 0);
    std::vector<bool> seen(labels.size(), false);
    // Each labelled cell not yet seen starts a new part, and the fill below marks the whole part
    // before the scan goes on. With rows "1." and ".1", cell 0 reaches no other cell of zone 1, so
    // cell 3 is still unseen and the count becomes 2.
    for (std::size_t start = 0; start < labels.size(); ++start) {
        if (seen[start] || labels[start] == 0) {
            continue;
        }
        ++parts[labels[start]];
        std::vector<std::size_t> stack{start};
        seen[start] = true;
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            // Turns the index back into a column and a row: with width 3, index 7 is column 1, row
            // 2.
            const std::int32_t x = static_cast<std::int32_t>(at % width);
            const std::int32_t y = static_cast<std::int32_t>(at / width);
            const std::int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                // Has to come before the index is computed: with width 3, the left neighbour of
                // column 0, row 1 would otherwise become index 2, the last cell of the row above.
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) {
                    continue;
                }
                const std::size_t to = std::size_t(n[1]) * width + n[0];
                if (!seen[to] && labels[to] == labels[at]) {
                    // Marked when pushed rather than when popped, so a cell with several
                    // neighbours in the part enters the stack only once.
                    seen[to] = true;
                    stack.push_back(to);
                }
            }
        }
    }
    return parts;
}

// Labels from elsewhere: zones in many parts meeting at corners, touching
// each other on every side; each part its own outer ring.
TEST(ZoneOutlinesTest, RandomLabelsOfManyPartsGiveValidMultipolygons) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 60; ++trial) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 24);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 24);
        const std::uint32_t zones = 1 + random() % 3;
        std::vector<std::uint32_t> labels(std::size_t(width) * height);
        for (auto& label : labels) {
            // Draws from 0 to zones inclusive, 0 being no zone. On small grids a zone may get no
            // cell at all; its expected part count is then 0.
            label = random() % (zones + 1);
        }
        ZoneOutlines outlines;
        outlines.Trace(labels.data(), width, height, std::size_t(width), zones);
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " " << width << "x" << height);
        const std::vector<std::uint32_t> parts = PartCounts(labels, width, height, zones);
        for (std::uint32_t zone = 1; zone <= zones; ++zone) {
            ASSERT_EQ(outlines.GetZonePartCount(zone), parts[zone]) << "zone " << zone;
        }
        ASSERT_EQ(HalvoraTest::CheckOutlines(Features(outlines), labels, width, height), "");
    }
}

TEST(ZoneOutlinesTest, LabelsAboveTheZoneCountAreRefused) {
    const Labels labels = DrawLabels({"1.", ".3"});
    ZoneOutlines outlines;
    // The last argument is the zone count: label 3 is refused with a count of 2 and accepted with
    // 3 on the next line, by the same object after its failed call.
    EXPECT_THROW(outlines.Trace(labels.cells.data(), 2, 2, 2, 2), std::invalid_argument);
    EXPECT_NO_THROW(outlines.Trace(labels.cells.data(), 2, 2, 2, 3));
    // Zone 2 lies within the count but has no cell, which gives an empty list of rings and not an
    // error.
    EXPECT_EQ(outlines.GetZoneRings(2).size(), 0u);
}

TEST(ZoneOutlinesTest, AnEmptyGridHasNoRings) {
    ZoneOutlines outlines;
    // With no rows and no columns there is no cell to read, so a null pointer is accepted.
    outlines.Trace(nullptr, 0, 0, 0, 0);
    EXPECT_EQ(outlines.GetZoneCount(), 0u);
    EXPECT_EQ(outlines.GetRingCount(), 0u);
    const Labels labels = DrawLabels({"...", "..."});
    // A grid with cells but no zones, traced by the same object, must likewise give no vertices.
    outlines.Trace(labels.cells.data(), 3, 2, 3, 0);
    EXPECT_EQ(outlines.GetVertexCount(), 0u);
}

}  // namespace

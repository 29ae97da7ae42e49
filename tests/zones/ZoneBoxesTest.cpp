// The zones' boxes and the list's order: random maps against boxes taken
// from the plain labelling, a drawn map whose boxes are read off the drawing,
// and the stable radix order against std::stable_sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/DrawnMaps.h"
#include "support/ReferenceLabeller.h"
#include "zones/ZoneBoxes.h"
#include "zones/ZoneLabeller.h"
#include "zones/ZoneOrder.h"

namespace {

using HalvoraTest::Picture;
using HalvoraTest::RandomShape;
using Orvo::Tessel::ZoneBoxes;
using Orvo::Tessel::ZoneLabeller;

// Bounds are inclusive, so a zone of one cell has equal minimum and maximum. A firstX of -1 marks
// a zone whose first cell has not been met yet; the other fields mean nothing until then.
struct Expected {
    std::int32_t firstX = -1;
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
};

// Every zone's first cell and box, from one label per pixel.
std::vector<Expected> BoxesOf(const std::vector<std::uint32_t>& labels, std::int32_t width,
                              std::int32_t height, std::uint32_t zones) {
    // Labels count from 1 and the vector from 0, hence zone - 1 below. A label above zones would
    // index past the end.
    std::vector<Expected> boxes(zones);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t zone = labels[static_cast<std::size_t>(y) * width + x];
            if (zone == 0) {
                continue;
            }
            Expected& box = boxes[zone - 1];
            // The scan runs row by row, so the first cell met lies in the zone's top row and is
            // the leftmost there. That settles firstX and minY for good, while minX can still fall
            // in later rows.
            if (box.firstX < 0) {
                box = {x, x, y, x, y};
            }
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            // Rows only grow during the scan, so the latest row is the largest and needs no
            // std::max.
            box.maxY = y;
        }
    }
    return boxes;
}

// Labels the picture twice, with the reference labelling and with ZoneLabeller, and compares the
// boxes zone by zone. This needs both to number the zones alike, not just to find equally many. A
// failed ASSERT leaves only this helper, so a calling loop goes on to its next picture.
void ExpectBoxes(const Picture& picture) {
    const std::vector<std::uint8_t> bits = picture.Bits();
    std::uint32_t zones = 0;
    const std::vector<std::uint32_t> labels = HalvoraTest::LabelPixels(
        bits.data(), picture.width, picture.height, Orvo::Tessel::BorderRule(), zones);
    ZoneLabeller labeller;
    ASSERT_EQ(labeller.LabelPixels(bits.data(), picture.width, picture.height,
                                   static_cast<std::size_t>(picture.width) * 4),
              zones);
    ZoneBoxes boxes;
    boxes.Build(labeller);
    ASSERT_EQ(boxes.GetZoneCount(), zones);
    std::vector<std::int32_t> firstColumns;
    ZoneBoxes::FirstColumns(labeller, firstColumns);
    ASSERT_EQ(firstColumns.size(), zones);
    const std::vector<Expected> expected = BoxesOf(labels, picture.width, picture.height, zones);
    // With no zones the loop is skipped, and only the counts and the memory size are checked.
    for (std::uint32_t zone = 1; zone <= zones; ++zone) {
        const Expected& box = expected[zone - 1];
        SCOPED_TRACE(zone);
        EXPECT_EQ(boxes.GetMinX(zone), box.minX);
        EXPECT_EQ(boxes.GetMinY(zone), box.minY);
        EXPECT_EQ(boxes.GetMaxX(zone), box.maxX);
        EXPECT_EQ(boxes.GetMaxY(zone), box.maxY);
        EXPECT_EQ(boxes.FindFirstX(labeller, zone), box.firstX);
        EXPECT_EQ(firstColumns[zone - 1], box.firstX);
        // The maxima are inclusive, so the far edges are at width - 1 and height - 1.
        EXPECT_EQ(boxes.TouchesEdge(zone), box.minX == 0 || box.minY == 0 ||
                                               box.maxX == picture.width - 1 ||
                                               box.maxY == picture.height - 1);
    }
    // Twelve bytes per zone, plus four for each row and four more: 3 zones on 5 rows give 36 + 24
    // = 60.
    EXPECT_EQ(boxes.GetMemoryBytes(), std::size_t{zones} * 12 + (picture.height + 1) * 4u);
}

TEST(ZoneBoxesTest, DrawnMapGivesTheBoxesOfItsZones) {
    // Zone 1 is a U around zone 3 (one cell); zone 2 starts in a later row
    // and reaches further left than its first cell.
    const Picture picture = HalvoraTest::Draw({
        "###.....#",  //
        "#.#.###.#",  //
        "..#.#.#.#",  //
        "###..##.#",  //
        "#########",
    });
    ZoneLabeller labeller;
    const std::vector<std::uint8_t> bits = picture.Bits();
    // The count of 3 also shows that corner contact does not join zones: (5, 2) meets (4, 3) of
    // the U only diagonally.
    ASSERT_EQ(labeller.LabelPixels(bits.data(), picture.width, picture.height,
                                   static_cast<std::size_t>(picture.width) * 4),
              3u);
    ZoneBoxes boxes;
    boxes.Build(labeller);
    // Zone 1: the U from (3, 0) to (7, 3); zone 2: (1, 1) and (0, 2), (1, 2);
    // zone 3: (5, 2).
    const std::vector<std::vector<std::int32_t>> expected = {
        {3, 0, 7, 3, 3}, {0, 1, 1, 2, 1}, {5, 2, 5, 2, 5}};
    for (std::uint32_t zone = 1; zone <= 3; ++zone) {
        // The columns are minX, minY, maxX, maxY and then firstX, unlike Expected, where firstX
        // comes first. Zone 2 tells the two apart: its first cell is in column 1, its box starts
        // in column 0.
        const auto& e = expected[zone - 1];
        SCOPED_TRACE(zone);
        EXPECT_EQ(boxes.GetMinX(zone), e[0]);
        EXPECT_EQ(boxes.GetMinY(zone), e[1]);
        EXPECT_EQ(boxes.GetMaxX(zone), e[2]);
        EXPECT_EQ(boxes.GetMaxY(zone), e[3]);
        EXPECT_EQ(boxes.FindFirstX(labeller, zone), e[4]);
    }
    EXPECT_TRUE(boxes.TouchesEdge(1));
    EXPECT_TRUE(boxes.TouchesEdge(2));
    EXPECT_FALSE(boxes.TouchesEdge(3));
    EXPECT_EQ(boxes.GetMinX(4), 0);  // no zone 4
    // Zone 0 is the border's label, not a zone; -1 can't be mistaken for a column.
    EXPECT_EQ(boxes.FindFirstX(labeller, 0), -1);
}

TEST(ZoneBoxesTest, RandomMapsMatchThePlainLabelling) {
    std::mt19937 random(2311);
    for (const RandomShape shape : {RandomShape::Noise, RandomShape::DiagonalLines,
                                    RandomShape::Checkerboard, RandomShape::GappedWalls}) {
        for (int round = 0; round < 8; ++round) {
            // Sizes start at 1, so maps a single pixel wide or high can occur, where every zone
            // touches the edge.
            const auto width = static_cast<std::int32_t>(1 + random() % 40);
            const auto height = static_cast<std::int32_t>(1 + random() % 30);
            SCOPED_TRACE(::testing::Message() << "shape " << static_cast<int>(shape) << ", "
                                              << width << " x " << height);
            ExpectBoxes(HalvoraTest::RandomPicture(random, shape, width, height));
        }
    }
}

TEST(ZoneBoxesTest, EmptyAndAllBorderMapsHaveNoBoxes) {
    for (const Picture& picture : {HalvoraTest::Draw({"###", "###"}), HalvoraTest::Draw({})}) {
        ExpectBoxes(picture);
    }
}

TEST(ZoneOrderTest, FilterAndSortKeepZoneOrderAmongEqualKeys) {
    std::mt19937 random(77);
    for (const std::uint64_t largestKey :
         {std::uint64_t{1}, std::uint64_t{5000}, std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
        const std::uint32_t zones = 3000;
        // One extra entry lets a zone number index the keys directly; keys[0] goes unused.
        std::vector<std::uint64_t> keys(zones + 1);
        for (auto& key : keys) {
            // About a quarter of the keys are set to the largest value, which forces ties even in
            // wide ranges, where random keys would hardly ever repeat. Without ties the test could
            // not tell a stable sort from an unstable one.
            key = random() % 4 == 0
                      ? largestKey
                      : std::uniform_int_distribution<std::uint64_t>(0, largestKey)(random);
        }
        const auto key = [&](std::uint32_t zone) { return keys[zone]; };
        const auto keep = [](std::uint32_t zone) { return zone % 3 != 0; };
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(::testing::Message() << largestKey << (descending ? " falling" : ""));
            // Built afresh for each direction, because SortByKey reorders the list in place and
            // ties must start in rising zone order.
            Orvo::Tessel::ZoneOrder::Zones order = Orvo::Tessel::ZoneOrder::Filter(zones, keep);
            // The filter drops the multiples of 3, 1000 of the 3000 zones.
            ASSERT_EQ(order.size(), 2000u);
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
            Orvo::Tessel::ZoneOrder::Zones expected = order;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](std::uint32_t a, std::uint32_t b) {
                                 // Falling order swaps the comparison instead of reversing the
                                 // result, so ties keep rising zone numbers. With keys 5, 9, 5 for
                                 // zones 1, 2, 4 it gives 2, 1, 4; reversing the rising order 1,
                                 // 4, 2 would give 2, 4, 1.
                                 return descending ? keys[a] > keys[b] : keys[a] < keys[b];
                             });
            Orvo::Tessel::ZoneOrder::SortByKey(order, key, descending);
            EXPECT_EQ(order, expected);
        }
    }
}

}  // namespace

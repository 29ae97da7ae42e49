// The gap bridger: broken lines drawn small, each closed by one bridge that
// changes nothing but its own cells; lines that end on purpose and intact
// maps left alone.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "zones/GapBridges.h"
#include "zones/ZoneGraphPictures.h"
#include "zones/ZoneLabeller.h"

namespace {

using HalvoraTest::Picture;
using Orvo::Tessel::GapBridge;
using Orvo::Tessel::GapBridges;
using Orvo::Tessel::ZoneLabeller;

// A picture of width x height light cells.
std::vector<std::string> Blank(int width, int height) {
    return std::vector<std::string>(static_cast<std::size_t>(height), std::string(width, '.'));
}

// A vertical line from the top edge to the bottom edge at columns 6 to
// 5 + thickness of a 13 x 21 picture, with `gap` rows missing from row
// `from` on.
std::vector<std::string> StraightGap(int gap, int from = 9, int thickness = 1) {
    auto rows = Blank(13, 21);
    for (int y = 0; y < 21; ++y) {
        if (y < from || y >= from + gap) {
            for (int t = 0; t < thickness; ++t) {
                rows[y][6 + t] = '#';
            }
        }
    }
    return rows;
}

// StraightGap with bars across rows 5 and 13: the gap's ends have lines of
// only three cells behind them before a joint.
std::vector<std::string> GapBetweenJoints(int gap) {
    auto rows = StraightGap(gap, 9);
    rows[5] = rows[13] = std::string(13, '#');
    return rows;
}

// The diagonal of a 21 x 21 picture, with `gap` cells missing from (9, 9).
std::vector<std::string> DiagonalGap(int gap) {
    auto rows = Blank(21, 21);
    for (int i = 0; i < 21; ++i) {
        if (i < 9 || i >= 9 + gap) {
            rows[i][i] = '#';
        }
    }
    return rows;
}

// A horizontal bar across row 12; a stem from the top edge down column 8
// that stops `gap` cells above the bar.
std::vector<std::string> StemShortOfBar(int gap) {
    auto rows = Blank(17, 19);
    rows[12] = std::string(17, '#');
    for (int y = 0; y < 12 - gap; ++y) {
        rows[y][8] = '#';
    }
    return rows;
}

// A closed box with a spoke from its top side down into the zone, ending in
// the open far from every other line.
std::vector<std::string> Spoke() {
    auto rows = Blank(25, 25);
    for (int i = 2; i < 23; ++i) {
        rows[2][i] = rows[22][i] = rows[i][2] = rows[i][22] = '#';
    }
    for (int y = 2; y < 11; ++y) {
        rows[y][12] = '#';
    }
    return rows;
}

struct Labelled {
    Picture picture;
    std::vector<std::uint8_t> bits;
    ZoneLabeller labels;
};

void Label(Labelled& map, const std::vector<std::string>& rows) {
    map.picture = HalvoraTest::Draw(rows);
    map.bits = map.picture.Bits();
    map.labels.LabelPixels(map.bits.data(), map.picture.width, map.picture.height,
                           std::size_t(map.picture.width) * 4);
}

struct Case {
    const char* name;
    std::vector<std::string> rows;
    int width;                 // --close-gaps
    std::size_t bridges;       // expected
    std::uint32_t zonesAfter;  // the count with them
    std::uint64_t openEnds;    // ends left open facing a border
};

TEST(GapBridgesTest, ClosesGapsNoWiderThanAskedAndNothingElse) {
    const std::vector<Case> cases = {
        {"straight gap of 1", StraightGap(1), 3, 1, 2, 0},
        {"straight gap of 2", StraightGap(2), 3, 1, 2, 0},
        {"straight gap of 3", StraightGap(3), 3, 1, 2, 0},
        {"diagonal gap of 1", DiagonalGap(1), 3, 1, 2, 0},
        {"diagonal gap of 2", DiagonalGap(2), 3, 1, 2, 0},
        {"diagonal gap of 3", DiagonalGap(3), 3, 1, 2, 0},
        {"stem short of a bar by 2", StemShortOfBar(2), 3, 1, 3, 0},
        {"gap of 1 between joints", GapBetweenJoints(1), 3, 1, 6, 0},
        {"gap of 2 between joints", GapBetweenJoints(2), 3, 1, 6, 0},
        {"gap of 1 across a line 3 thick", StraightGap(1, 9, 3), 3, 1, 2, 0},
        {"gap of 2 across a line 4 thick", StraightGap(2, 9, 4), 3, 1, 2, 0},
        {"gap of 3 across a line 6 thick", StraightGap(3, 9, 6), 3, 1, 2, 0},
        {"gap of 4 across a line 4 thick, wider than 3", StraightGap(4, 9, 4), 3, 0, 1, 2},
        // The edge is no line: a line may stop short of it on purpose.
        {"gap of 2 at the bottom edge", StraightGap(2, 19), 3, 0, 1, 0},
        {"gap of 3 at the top edge", StraightGap(3, 0), 3, 0, 1, 0},
        {"spoke ending in a zone", Spoke(), 3, 0, 2, 0},
        {"gap of 4 wider than 3", StraightGap(4), 3, 0, 1, 2},
        // Seen by the line-end finder itself (within its reach): not counted twice.
        {"gap of 2 wider than 1", StraightGap(2), 1, 0, 1, 0},
        {"stem short of a bar by 5", StemShortOfBar(5), 3, 0, 2, 1},
        {"close-gaps 0", StraightGap(1), 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Labelled map;
        Label(map, c.rows);
        GapBridges::Found found = GapBridges::Find(map.labels, c.width);
        ASSERT_EQ(found.bridges.size(), c.bridges);
        EXPECT_EQ(found.openEnds, c.openEnds);
        GapBridges::Apply(map.labels, found.bridges);
        EXPECT_EQ(map.labels.GetZoneCount(), c.zonesAfter);
        // Every cell keeps what it was, but the bridges' cells, which were
        // open and are border now.
        for (std::int32_t y = 0; y < map.picture.height; ++y) {
            for (std::int32_t x = 0; x < map.picture.width; ++x) {
                const bool bridge = GapBridges::IsBridgeCell(found.bridges, x, y);
                EXPECT_FALSE(bridge && map.picture.IsBlack(x, y)) << x << "," << y;
                EXPECT_EQ(map.labels.GetZoneAt(x, y) == 0, bridge || map.picture.IsBlack(x, y))
                    << x << "," << y;
            }
        }
        for (const GapBridge& bridge : found.bridges) {
            EXPECT_LE(bridge.xs.size(), std::size_t(c.width));
            // The bridge separates two zones, on its two sides.
            EXPECT_NE(bridge.zoneA, 0u);
            EXPECT_NE(bridge.zoneB, 0u);
            EXPECT_NE(bridge.zoneA, bridge.zoneB);
            EXPECT_EQ(bridge.x1, bridge.xs.front());
            EXPECT_EQ(bridge.y2, bridge.ys.back());
        }
    }
}

// Two ends facing each other across the gap get one bridge between them,
// not one each; its cells are exactly the gap's.
TEST(GapBridgesTest, FacingEndsShareOneBridgeOverTheGap) {
    Labelled map;
    Label(map, StraightGap(3));
    const GapBridges::Found found = GapBridges::Find(map.labels, 3);
    EXPECT_EQ(found.ends, 2u);
    ASSERT_EQ(found.bridges.size(), 1u);
    EXPECT_EQ(found.bridges[0].xs, (std::vector<std::int32_t>{6, 6, 6}));
    EXPECT_EQ(found.bridges[0].ys, (std::vector<std::int32_t>{9, 10, 11}));
}

// Maps whose lines are all closed have no bridge, whatever the width.
TEST(GapBridgesTest, IntactMapsGetNoBridge) {
    std::mt19937 random(21);
    for (int seeds : {5, 40, 200}) {
        Labelled map;
        map.picture = HalvoraTest::VoronoiPicture(random, 160, 120, seeds);
        map.bits = map.picture.Bits();
        map.labels.LabelPixels(map.bits.data(), map.picture.width, map.picture.height,
                               std::size_t(map.picture.width) * 4);
        for (int width : {1, 3, 8}) {
            const GapBridges::Found found = GapBridges::Find(map.labels, width);
            EXPECT_TRUE(found.bridges.empty()) << seeds << " seeds, width " << width;
            EXPECT_EQ(found.openEnds, 0u);
        }
    }
}

// Gaps punched into a Voronoi map are all closed: the count is the intact
// map's again, zone for zone.
TEST(GapBridgesTest, PunchedVoronoiCountsAsIntact) {
    std::mt19937 random(7);
    Labelled intact;
    intact.picture = HalvoraTest::VoronoiPicture(random, 320, 240, 30);
    intact.bits = intact.picture.Bits();
    intact.labels.LabelPixels(intact.bits.data(), 320, 240, 320 * 4);
    // Punch gaps into straight vertical or horizontal stretches of lines.
    Labelled broken;
    broken.picture = intact.picture;
    int punched = 0;
    for (int tries = 0; tries < 20000 && punched < 6; ++tries) {
        const std::int32_t x = std::int32_t(random() % 300) + 10;
        const std::int32_t y = std::int32_t(random() % 220) + 10;
        const int gap = int(random() % 3) + 1;
        const bool vertical = random() % 2 == 0;
        auto at = [&](int i) { return vertical ? std::pair{x, y + i} : std::pair{x + i, y}; };
        bool straight = true;
        for (int i = -5; i < gap + 5 && straight; ++i) {
            const auto [px, py] = at(i);
            const auto [sx, sy] = vertical ? std::pair{1, 0} : std::pair{0, 1};
            straight = broken.picture.IsBlack(px, py) &&
                       !broken.picture.IsBlack(px + sx, py + sy) &&
                       !broken.picture.IsBlack(px - sx, py - sy);
        }
        if (!straight) {
            continue;
        }
        for (int i = 0; i < gap; ++i) {
            const auto [px, py] = at(i);
            broken.picture.At(px, py) = HalvoraTest::Light;
        }
        ++punched;
    }
    ASSERT_EQ(punched, 6);
    broken.bits = broken.picture.Bits();
    broken.labels.LabelPixels(broken.bits.data(), 320, 240, 320 * 4);
    EXPECT_LT(broken.labels.GetZoneCount(), intact.labels.GetZoneCount());
    GapBridges::Found found = GapBridges::Find(broken.labels, 3);
    EXPECT_EQ(found.bridges.size(), 6u);
    GapBridges::Apply(broken.labels, found.bridges);
    EXPECT_EQ(broken.labels.GetZoneCount(), intact.labels.GetZoneCount());
}

}  // namespace

// Distinct colouring: neighbours never share a colour, few colours are used,
// and the palette stays far from black.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "zones/DistinctColouring.h"
#include "zones/ZoneGraphPictures.h"

namespace {

using HalvoraTest::LabelledMap;
using Orvo::Graphics::Color;
using Orvo::Tessel::DistinctColouring;
using Orvo::Tessel::ZoneAdjacency;
using Orvo::Tessel::ZonePair;

// Straight-line distance over red, green and blue, with alpha left out. A colour of (120, 160, 0)
// lies exactly 200 from black: the root of 14400 + 25600.
double Distance(const Color& p, const Color& q) {
    const double r = p.red - q.red;
    const double g = p.green - q.green;
    const double b = p.blue - q.blue;
    return std::sqrt(r * r + g * g + b * b);
}

// The set drops repeats, so {0, 4, 0} counts as 2. A gap in the indices does not raise the count,
// as taking the highest index plus one would.
std::size_t DistinctCount(const std::vector<std::uint32_t>& indices) {
    return std::set<std::uint32_t>(indices.begin(), indices.end()).size();
}

// Checks the colouring of an adjacency and answers the number of colours.
std::size_t CheckColouring(const ZoneAdjacency& adjacency) {
    const auto pairs = adjacency.GetPairs();
    // Indices and colours come from two separate calls, so each answer is held to the neighbour
    // rule on its own.
    const std::vector<std::uint32_t> indices =
        DistinctColouring::ColourIndices(pairs, adjacency.GetZoneCount());
    const std::vector<Color> colours = DistinctColouring::Colours(adjacency);
    EXPECT_EQ(indices.size(), adjacency.GetZoneCount());
    EXPECT_EQ(colours.size(), adjacency.GetZoneCount());
    for (const ZonePair& pair : pairs) {
        // Zones are numbered from 1 and the vectors from 0, so zone n is found at n - 1.
        EXPECT_NE(indices[pair.first - 1], indices[pair.second - 1]);
        // Different indices alone would not catch two palette entries that are the same colour.
        EXPECT_NE(colours[pair.first - 1], colours[pair.second - 1])
            << "zones " << pair.first << " and " << pair.second;
    }
    for (const Color& colour : colours) {
        EXPECT_EQ(colour.alpha, 255);
    }
    return DistinctCount(indices);
}

TEST(DistinctColouring, RandomVoronoiMapsGetNoSharedColourAcrossABorderAndFewColours) {
    // The fixed seed gives the same number sequence on every run, so a failing round can be
    // repeated.
    std::mt19937 random(1216);
    std::size_t most = 0;
    for (int round = 0; round < 30; ++round) {
        // The last argument climbs from 10 in the first round to 155 in the thirtieth.
        const LabelledMap map =
            HalvoraTest::LabelPicture(HalvoraTest::VoronoiPicture(random, 120, 90, 10 + 5 * round));
        const ZoneAdjacency adjacency(map.labels.data(), map.width, map.height, map.zoneCount);
        // Only the largest count is kept: the upper bound below then holds for every round, while
        // the lower one needs just a single map to reach it.
        most = std::max(most, CheckColouring(adjacency));
    }
    // Zones meeting along lines make a planar graph: smallest-last needs
    // at most six colours there, in practice four or five.
    EXPECT_LE(most, 6u);
    EXPECT_GE(most, 3u);
}

TEST(DistinctColouring, StripesGetTwoColoursAndAGridOfCrossingsAtMostFive) {
    // Stripes: a path of zones.
    const LabelledMap stripes =
        HalvoraTest::LabelDrawing({"a#b#c#d#e#f#g", "a#b#c#d#e#f#g", "a#b#c#d#e#f#g"});
    EXPECT_EQ(CheckColouring(ZoneAdjacency(stripes.labels.data(), stripes.width, stripes.height,
                                           stripes.zoneCount)),
              2u);
    // A grid of square zones: four meet at every crossing, all neighbours.
    // Four colours is the least possible; smallest-last uses five here.
    std::vector<std::string> rows;
    // Lines one cell thick fall on columns 2, 5 up to 29 and rows 2, 5 up to 23. That leaves 11 by
    // 9 zones of 2 x 2 cells, with no line along the picture's edge.
    for (int y = 0; y < 26; ++y) {
        std::string row;
        for (int x = 0; x < 32; ++x) {
            row += (x % 3 == 2 || y % 3 == 2) ? '#' : '.';
        }
        rows.push_back(row);
    }
    const LabelledMap grid = HalvoraTest::LabelPicture(HalvoraTest::Draw(rows));
    const std::size_t used =
        CheckColouring(ZoneAdjacency(grid.labels.data(), grid.width, grid.height, grid.zoneCount));
    EXPECT_LE(used, 5u);
    EXPECT_GE(used, 4u);
}

TEST(DistinctColouring, AGraphBeyondThePaletteGetsFurtherDistinctColours) {
    for (std::uint32_t n : {9u, 40u}) {
        std::vector<ZonePair> pairs;
        for (std::uint32_t a = 1; a <= n; ++a) {
            // Starting at a + 1 names each pair once, smaller zone first, the order ColourIndices
            // insists on. Nine zones give 36 pairs, forty give 780.
            for (std::uint32_t b = a + 1; b <= n; ++b) {
                pairs.push_back({a, b, 1});
            }
        }
        const std::vector<Color> colours = DistinctColouring::Colours(pairs, n);
        std::set<std::tuple<int, int, int>> distinct;
        for (const Color& c : colours) {
            distinct.insert({c.red, c.green, c.blue});
        }
        // Every zone touches every other here, so a single repeated colour would make the set
        // smaller than n.
        EXPECT_EQ(distinct.size(), n) << "complete graph of " << n;
    }
}

TEST(DistinctColouring, PaletteIsFarFromBlackAndItsColoursDiffer) {
    const std::vector<Color> palette = DistinctColouring::Palette(5000);
    // A fatal check, because the code below indexes the palette and takes its first three entries.
    ASSERT_EQ(palette.size(), 5000u);
    const Color black{0, 0, 0, 255};
    std::set<std::tuple<int, int, int>> distinct;
    for (const Color& c : palette) {
        EXPECT_GE(Distance(c, black), 200.0);
        EXPECT_EQ(c.alpha, 255);
        distinct.insert({c.red, c.green, c.blue});
    }
    EXPECT_EQ(distinct.size(), palette.size());
    // Only the first BaseColourCount colours must lie 60 apart; later ones need only differ from
    // all others.
    for (std::size_t i = 0; i < DistinctColouring::BaseColourCount; ++i) {
        for (std::size_t j = i + 1; j < DistinctColouring::BaseColourCount; ++j) {
            EXPECT_GE(Distance(palette[i], palette[j]), 60.0) << i << " and " << j;
        }
    }
    // The first colours are the same however many are asked for.
    EXPECT_EQ(DistinctColouring::Palette(3),
              std::vector<Color>(palette.begin(), palette.begin() + 3));
    EXPECT_THROW(DistinctColouring::Palette(DistinctColouring::MaxColourCount + 1),
                 std::length_error);
}

TEST(DistinctColouring, RefusesPairsOutsideTheZones) {
    // In order: a zone numbered 0, a zone paired with itself, a pair with the larger zone first,
    // and zone 4 where there are only three.
    const std::vector<std::vector<ZonePair>> bad = {
        {{0, 1, 1}}, {{2, 2, 1}}, {{2, 1, 1}}, {{1, 4, 1}}};
    for (const auto& pairs : bad) {
        EXPECT_THROW(DistinctColouring::ColourIndices(pairs, 3), std::invalid_argument);
    }
    // Without pairs nothing keeps the zones apart, so both take index 0. No zones at all is valid
    // input too and gives an empty list.
    EXPECT_EQ(DistinctColouring::ColourIndices({}, 2), (std::vector<std::uint32_t>{0, 0}));
    EXPECT_TRUE(DistinctColouring::Colours({}, 0).empty());
}

}  // namespace

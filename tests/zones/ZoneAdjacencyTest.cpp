// The zone adjacency: neighbours across border cells and the length of
// their shared border, on drawn maps and against the definition on random
// maps.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "error/WorkProgress.h"
#include "zones/ZoneAdjacency.h"
#include "zones/ZoneGraphPictures.h"

namespace {

using HalvoraTest::LabelDrawing;
using HalvoraTest::LabelledMap;
using HalvoraTest::LabelPicture;
using Orvo::Tessel::ZoneAdjacency;
using Orvo::Tessel::ZonePair;

std::vector<ZonePair> PairsOf(const LabelledMap& map) {
    ZoneAdjacency adjacency(map.labels.data(), map.width, map.height, map.zoneCount);
    EXPECT_EQ(adjacency.GetZoneCount(), map.zoneCount);
    auto pairs = adjacency.GetPairs();
    return {pairs.begin(), pairs.end()};
}

// The definition, cell by cell: every border cell, the set of zones among
// its eight neighbours inside the picture, each pair of them counted once.
std::vector<ZonePair> PairsByDefinition(const LabelledMap& map) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> counts;
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            if (map.labels[static_cast<std::size_t>(y) * map.width + x] != 0) {
                continue;
            }
            std::set<std::uint32_t> around;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::int32_t nx = x + dx;
                    const std::int32_t ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < map.width && ny < map.height) {
                        const std::uint32_t zone =
                            map.labels[static_cast<std::size_t>(ny) * map.width + nx];
                        if (zone != 0) {
                            around.insert(zone);
                        }
                    }
                }
            }
            for (auto a = around.begin(); a != around.end(); ++a) {
                for (auto b = std::next(a); b != around.end(); ++b) {
                    ++counts[{*a, *b}];
                }
            }
        }
    }
    std::vector<ZonePair> pairs;
    for (const auto& [key, cells] : counts) {
        pairs.push_back({key.first, key.second, cells});
    }
    return pairs;
}

struct DrawnCase {
    const char* name;
    std::vector<std::string> rows;
    // "ab" -> border cells, by the zones' letters.
    std::map<std::string, std::uint64_t> expected;
};

class DrawnAdjacency : public testing::TestWithParam<DrawnCase> {};

TEST_P(DrawnAdjacency, GivesEveryNeighbouringPairWithItsSharedBorder) {
    const DrawnCase& drawn = GetParam();
    const LabelledMap map = LabelDrawing(drawn.rows);
    std::vector<ZonePair> expected;
    for (const auto& [letters, cells] : drawn.expected) {
        std::uint32_t a = map.zoneOf.at(letters[0]);
        std::uint32_t b = map.zoneOf.at(letters[1]);
        expected.push_back({std::min(a, b), std::max(a, b), cells});
    }
    std::sort(expected.begin(), expected.end(), [](const ZonePair& p, const ZonePair& q) {
        return std::pair(p.first, p.second) < std::pair(q.first, q.second);
    });
    EXPECT_EQ(PairsOf(map), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, DrawnAdjacency,
    testing::Values(
        // The crossing's cell has all four zones around it: the diagonal
        // zones meet there only, along one cell.
        DrawnCase{"TwoByTwoGrid",
                  {"aa#bb",  //
                   "aa#bb",  //
                   "#####",  //
                   "cc#dd",  //
                   "cc#dd"},
                  {{"ab", 3}, {"cd", 3}, {"ac", 3}, {"bd", 3}, {"ad", 1}, {"bc", 1}}},
        // Two zones that touch only at a corner, across the two border
        // cells of a one-pixel diagonal.
        DrawnCase{"CornerAcrossADiagonal",
                  {"a#",  //
                   "#b"},
                  {{"ab", 2}}},
        DrawnCase{"DiagonalLine",
                  {"aaa#",  //
                   "aa#b",  //
                   "a#bb",  //
                   "#bbb"},
                  {{"ab", 4}}},
        // A line two cells thick: no cell has both zones around it.
        DrawnCase{"ThickBorderSeparates",
                  {"aa##bb",  //
                   "aa##bb"},
                  {}},
        // Rings inside rings: each zone meets only the next one in.
        DrawnCase{"NestedRings",
                  {"###########",  //
                   "#aaaaaaaaa#",  //
                   "#a#######a#",  //
                   "#a#bbbbb#a#",  //
                   "#a#b###b#a#",  //
                   "#a#b#c#b#a#",  //
                   "#a#b###b#a#",  //
                   "#a#bbbbb#a#",  //
                   "#a#######a#",  //
                   "#aaaaaaaaa#",  //
                   "###########"},
                  {{"ab", 24}, {"bc", 8}}},
        // Border cells on the picture's edge and in its corners: nothing
        // outside counts, and a line reaching the edge still separates.
        DrawnCase{"PictureEdge",
                  {"#a#c",  //
                   "b##c",  //
                   "bb#c"},
                  {{"ab", 3}, {"ac", 2}, {"bc", 2}}},
        DrawnCase{"OneRow", {"a#b#c"}, {{"ab", 1}, {"bc", 1}}},
        DrawnCase{"OneColumn", {"a", "#", "#", "b"}, {}},
        DrawnCase{"AllBorder", {"###", "###"}, {}},
        DrawnCase{"OneZoneNoBorder", {"aaa", "aaa"}, {}}),
    [](const testing::TestParamInfo<DrawnCase>& param) { return std::string(param.param.name); });

TEST(ZoneAdjacency, MatchesTheDefinitionOnRandomMaps) {
    std::mt19937 random(20261216);
    const HalvoraTest::RandomShape shapes[] = {
        HalvoraTest::RandomShape::Noise, HalvoraTest::RandomShape::DiagonalLines,
        HalvoraTest::RandomShape::Checkerboard, HalvoraTest::RandomShape::GappedWalls};
    for (int round = 0; round < 200; ++round) {
        const auto shape = shapes[round % 4];
        const auto width = static_cast<std::int32_t>(1 + random() % 40);
        const auto height = static_cast<std::int32_t>(1 + random() % 30);
        const LabelledMap map =
            LabelPicture(HalvoraTest::RandomPicture(random, shape, width, height));
        ASSERT_EQ(PairsOf(map), PairsByDefinition(map))
            << "round " << round << ", " << width << " x " << height;
    }
    for (int round = 0; round < 20; ++round) {
        const LabelledMap map =
            LabelPicture(HalvoraTest::VoronoiPicture(random, 90, 70, 3 + round * 4));
        ASSERT_EQ(PairsOf(map), PairsByDefinition(map)) << "Voronoi round " << round;
    }
}

TEST(ZoneAdjacency, RefusesLabelsAboveTheZoneCountAndBadSizes) {
    const std::vector<std::uint32_t> labels = {1, 0, 3};
    EXPECT_THROW(ZoneAdjacency(labels.data(), 3, 1, 2), std::invalid_argument);
    EXPECT_THROW(ZoneAdjacency(labels.data(), -1, 1, 3), std::invalid_argument);
    EXPECT_THROW(ZoneAdjacency(nullptr, 3, 1, 3), std::invalid_argument);
    EXPECT_TRUE(ZoneAdjacency(nullptr, 0, 0, 0).GetPairs().empty());
}

TEST(ZoneAdjacency, MovedAdjacencyKeepsItsPairs) {
    const LabelledMap map = LabelDrawing({"a#b", "a#b"});
    ZoneAdjacency first(map.labels.data(), map.width, map.height, map.zoneCount);
    ZoneAdjacency second(std::move(first));
    EXPECT_TRUE(first.GetPairs().empty());
    ASSERT_EQ(second.GetPairs().size(), 1u);
    ZoneAdjacency third;
    third = std::move(second);
    EXPECT_EQ(third.GetPairs()[0], (ZonePair{1, 2, 2}));
}

// A monitor that has cancelled from the start.
class CancelledMonitor : public Orvo::Error::WorkMonitor {
public:
    void Report(Orvo::Error::WorkStage, std::uint64_t, std::uint64_t) override {}
    bool IsCancelled() const override { return true; }
};

TEST(ZoneAdjacency, StopsWhenTheWorkIsCancelled) {
    const LabelledMap map = LabelDrawing({"a#b", "a#b"});
    CancelledMonitor monitor;
    Orvo::Error::ScopedWorkMonitor scope(&monitor);
    EXPECT_THROW(ZoneAdjacency(map.labels.data(), map.width, map.height, map.zoneCount),
                 Orvo::Error::WorkCancelled);
}

}  // namespace

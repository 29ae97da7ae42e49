// Thick borders narrowed to seams one cell wide: zones facing each other
// across a thick line become neighbours in the zone adjacency, those apart
// by more than the reach do not, and a map of thin lines keeps its labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zones/BorderNarrowing.h"
#include "zones/ZoneAdjacency.h"

namespace {

using Orvo::Tessel::NarrowBorders;
using Orvo::Tessel::ZoneAdjacency;
using Orvo::Tessel::ZonePair;

// Labels drawn as text: '#' border (0), a digit its zone.
struct Drawn {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> labels;
};

Drawn Draw(const std::vector<std::string>& rows) {
    Drawn drawn;
    drawn.height = static_cast<std::int32_t>(rows.size());
    drawn.width = static_cast<std::int32_t>(rows[0].size());
    for (const std::string& row : rows) {
        for (char c : row) {
            drawn.labels.push_back(c == '#' ? 0u : static_cast<std::uint32_t>(c - '0'));
        }
    }
    return drawn;
}

// The neighbouring pairs after narrowing, as "a-b".
std::vector<std::string> PairsAfterNarrowing(Drawn drawn, std::uint32_t zones, int reach) {
    NarrowBorders(drawn.labels.data(), drawn.width, drawn.height, reach);
    const ZoneAdjacency adjacency(drawn.labels.data(), drawn.width, drawn.height, zones);
    std::vector<std::string> pairs;
    for (const ZonePair& pair : adjacency.GetPairs()) {
        pairs.push_back(std::to_string(pair.first) + "-" + std::to_string(pair.second));
    }
    return pairs;
}

TEST(BorderNarrowingTest, ZonesAcrossThickLinesBecomeNeighbours) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::uint32_t zones;
        int reach;
        std::vector<std::string> pairs;
    } cases[] = {
        {"two wide", {"11##22", "11##22", "11##22"}, 2, 4, {"1-2"}},
        {"three wide", {"11###22", "11###22"}, 2, 4, {"1-2"}},
        {"eight wide, reach 4", {"1########2", "1########2"}, 2, 4, {"1-2"}},
        {"nine wide, reach 4", {"1#########2", "1#########2"}, 2, 4, {"1-2"}},
        {"ten wide, reach 4", {"1##########2", "1##########2"}, 2, 4, {}},
        {"thick cross",
         {"11##22", "11##22", "######", "######", "33##44", "33##44"},
         4,
         4,
         {"1-2", "1-3", "1-4", "2-3", "2-4", "3-4"}},
        {"two wide, below", {"111", "111", "###", "###", "222"}, 2, 1, {"1-2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PairsAfterNarrowing(Draw(c.rows), c.zones, c.reach), c.pairs);
    }
}

TEST(BorderNarrowingTest, ThinLinesKeepTheirLabels) {
    const Drawn thin = Draw({
        "11#22",
        "11#22",
        "#####",
        "33#44",
    });
    Drawn narrowed = thin;
    NarrowBorders(narrowed.labels.data(), narrowed.width, narrowed.height, 4);
    EXPECT_EQ(narrowed.labels, thin.labels);
}

}  // namespace

// The zone labeller: hand-drawn maps whose zone numbers are written into the
// drawing, both inputs (state bytes and decoded pixels with padded rows),
// random maps against the plain labelling, and progress and cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "map/ZoneFill.h"
#include "support/DrawnMaps.h"
#include "support/RecordingMonitor.h"
#include "support/ReferenceLabeller.h"
#include "zones/ZoneLabeller.h"

namespace {

using HalvoraTest::Picture;
using HalvoraTest::RandomShape;
using Orvo::Error::WorkStage;
using Orvo::Tessel::ZoneFill;
using Orvo::Tessel::ZoneLabeller;

// The map's state bytes of a picture: border or open.
std::vector<std::uint8_t> StatesOf(const Picture& picture) {
    std::vector<std::uint8_t> states;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            states.push_back(picture.IsBlack(x, y) ? ZoneFill::BorderFlag : 0);
        }
    }
    return states;
}

// The picture's pixels with `padding` extra pixels after each row, all of
// them light: a labeller that ignored the stride would see them as zones.
std::vector<std::uint8_t> PaddedBits(const Picture& picture, std::int32_t padding) {
    const std::vector<std::uint8_t> bits = picture.Bits();
    std::vector<std::uint8_t> padded;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        auto row = bits.begin() + static_cast<std::ptrdiff_t>(y) * picture.width * 4;
        padded.insert(padded.end(), row, row + picture.width * 4);
        for (std::int32_t i = 0; i < padding; ++i) {
            padded.insert(padded.end(), {9, 9, 9, 255});
        }
    }
    return padded;
}

enum class Input { States, Pixels };

// Labels the picture through one input; the labels written out row by row
// (with a guard value after each row, which must survive).
std::vector<std::uint32_t> LabelAndWrite(ZoneLabeller& labeller, const Picture& picture,
                                         Input input) {
    if (input == Input::States) {
        const std::vector<std::uint8_t> states = StatesOf(picture);
        labeller.LabelStates(states.data(), picture.width, picture.height);
    } else {
        constexpr std::int32_t Padding = 3;
        const std::vector<std::uint8_t> bits = PaddedBits(picture, Padding);
        labeller.LabelPixels(bits.data(), picture.width, picture.height,
                             static_cast<std::size_t>(picture.width + Padding) * 4);
    }
    constexpr std::uint32_t Guard = 0xDEADBEEF;
    const std::size_t rowLength = static_cast<std::size_t>(picture.width) + 1;
    std::vector<std::uint32_t> written(rowLength * picture.height, Guard);
    labeller.WriteLabels(written.data(), rowLength);
    std::vector<std::uint32_t> labels;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        EXPECT_EQ(written[y * rowLength + picture.width], Guard) << "row " << y;
        labels.insert(labels.end(), written.begin() + static_cast<std::ptrdiff_t>(y * rowLength),
                      written.begin() + static_cast<std::ptrdiff_t>(y * rowLength + picture.width));
    }
    return labels;
}

struct DrawnCase {
    const char* name;
    // '#' a border pixel; '1'-'9' a light pixel of that zone.
    std::vector<std::string> rows;
};

class DrawnZonesTest : public testing::TestWithParam<DrawnCase> {};

// The labels, the zone of every cell and the areas are those written into
// the drawing, through either input.
TEST_P(DrawnZonesTest, ZonesAreNumberedByTheirFirstCellInRowMajorOrder) {
    const DrawnCase& c = GetParam();
    const Picture picture = HalvoraTest::Draw(c.rows);
    std::vector<std::uint32_t> expected;
    std::vector<std::uint64_t> areas(10, 0);
    std::uint32_t zones = 0;
    for (const std::string& row : c.rows) {
        for (char cell : row) {
            const std::uint32_t zone = cell == '#' ? 0 : static_cast<std::uint32_t>(cell - '0');
            expected.push_back(zone);
            ++areas[zone];
            zones = std::max(zones, zone);
        }
    }
    for (Input input : {Input::States, Input::Pixels}) {
        SCOPED_TRACE(input == Input::States ? "state bytes" : "pixels");
        ZoneLabeller labeller;
        EXPECT_EQ(LabelAndWrite(labeller, picture, input), expected);
        EXPECT_EQ(labeller.GetZoneCount(), zones);
        for (std::int32_t y = 0; y < picture.height; ++y) {
            for (std::int32_t x = 0; x < picture.width; ++x) {
                EXPECT_EQ(labeller.GetZoneAt(x, y), expected[y * picture.width + x])
                    << x << "," << y;
            }
        }
        for (std::uint32_t zone = 1; zone <= zones; ++zone) {
            EXPECT_EQ(labeller.GetZoneArea(zone), areas[zone]) << "zone " << zone;
        }
        EXPECT_EQ(labeller.GetZoneArea(0), 0u);
        EXPECT_EQ(labeller.GetZoneArea(zones + 1), 0u);
        EXPECT_EQ(labeller.GetZoneAt(-1, 0), 0u);
        EXPECT_EQ(labeller.GetZoneAt(picture.width, 0), 0u);
        EXPECT_EQ(labeller.GetZoneAt(0, picture.height), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, DrawnZonesTest,
    testing::Values(DrawnCase{"AntiDiagonalWall", {"11#", "1#2", "#22"}},
                    // The right arm starts a tree of its own and joins the left arm's at
                    // the bottom; the middle zone keeps number 2.
                    DrawnCase{"ArmsJoinBelowAZoneBetweenThem",
                              {"1#2#1", "1#2#1", "1###1", "11111"}},
                    // A run of row 3 joins the right arm's tree only; row 5 then joins
                    // that tree to the left arm's.
                    DrawnCase{"TreesJoinThroughALaterRun",
                              {"1#2#1", "1#2#1", "1###1", "1#111", "1#1##", "111##"}},
                    DrawnCase{"Checkerboard", {"1#2", "#3#", "4#5"}},
                    DrawnCase{"NestedRings", {"11111", "1###1", "1#2#1", "1###1", "11111"}},
                    DrawnCase{"OneRow", {"11#2#33"}}, DrawnCase{"OneColumn", {"1", "#", "2", "2"}},
                    DrawnCase{"OnlyBorders", {"###", "###"}},
                    DrawnCase{"NoBorders", {"1111", "1111"}},
                    // Runs longer than eight cells, ending at every offset of a word.
                    DrawnCase{"LongRuns",
                              {"1111111111#222222222222", "#######################",
                               "333333333333333333333#4", "3################3333#4"}}),
    [](const testing::TestParamInfo<DrawnCase>& testCase) {
        return std::string(testCase.param.name);
    });

// On random maps both inputs give the plain labelling's zones, numbered from
// 1 in the same order, with the same areas.
TEST(ZoneLabellerTest, MatchesAPlainLabellingOnRandomMaps) {
    std::mt19937 random(77);
    ZoneLabeller labeller;  // reused: a labelling must not keep anything of the previous one
    std::uint64_t zonesSeen = 0;
    for (int round = 0; round < 300; ++round) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 70);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 40);
        const Picture picture =
            HalvoraTest::RandomPicture(random, static_cast<RandomShape>(round % 4), width, height);
        std::vector<std::int32_t> reference;
        const std::int32_t zones = HalvoraTest::LabelZones(picture, reference);
        std::vector<std::uint32_t> expected;
        std::vector<std::uint64_t> areas(static_cast<std::size_t>(zones) + 1, 0);
        for (std::int32_t label : reference) {
            expected.push_back(static_cast<std::uint32_t>(label + 1));
            ++areas[static_cast<std::size_t>(label + 1)];
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << width << " x " << height);
        const Input input = round % 2 == 0 ? Input::States : Input::Pixels;
        ASSERT_EQ(LabelAndWrite(labeller, picture, input), expected);
        ASSERT_EQ(labeller.GetZoneCount(), static_cast<std::uint32_t>(zones));
        for (std::int32_t zone = 1; zone <= zones; ++zone) {
            ASSERT_EQ(labeller.GetZoneArea(static_cast<std::uint32_t>(zone)), areas[zone]);
        }
        zonesSeen += static_cast<std::uint64_t>(zones);
    }
    EXPECT_GT(zonesSeen, 5000u);
}

// Zones whose areas reach the largest a byte holds in one run or over many
// runs, side by side so that each row adds to several large zones in turn:
// vertical strips of the given widths, one border column apart.
TEST(ZoneLabellerTest, AreasOnEitherSideOfAByteAndFarAbove) {
    const std::vector<std::int32_t> strips = {1, 254, 255, 256, 3, 700, 2};
    std::int32_t width = -1;
    for (std::int32_t strip : strips) {
        width += strip + 1;
    }
    ZoneLabeller labeller;
    for (std::int32_t height : {1, 2, 85, 300}) {
        std::vector<std::uint8_t> states(static_cast<std::size_t>(width) * height, 0);
        for (std::int32_t y = 0; y < height; ++y) {
            std::int32_t x = 0;
            for (std::size_t k = 0; k + 1 < strips.size(); ++k) {
                x += strips[k];
                states[static_cast<std::size_t>(y) * width + x] = 1;
                ++x;
            }
        }
        ASSERT_EQ(labeller.LabelStates(states.data(), width, height), strips.size());
        for (std::size_t k = 0; k < strips.size(); ++k) {
            EXPECT_EQ(labeller.GetZoneArea(static_cast<std::uint32_t>(k + 1)),
                      static_cast<std::uint64_t>(strips[k]) * height)
                << "strip " << k << ", height " << height;
        }
    }
}

// With a border threshold, a pixel whose red, green and blue are all at most
// the threshold is a border, whatever its alpha; the zones are those of the
// plain labelling under the same rule, whether the picture is given whole or
// a row at a time. Channels are drawn around the
// thresholds, so each channel decides on its own in some pixels.
TEST(ZoneLabellerTest, ABorderThresholdTakesDarkPixelsAsBorders) {
    std::mt19937 random(31);
    const std::uint8_t levels[] = {0, 1, 19, 20, 21, 31, 32, 33, 200};
    ZoneLabeller labeller;
    ZoneLabeller fed;
    std::uint64_t zonesSeen = 0;
    for (int round = 0; round < 120; ++round) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 40);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 30);
        std::vector<std::uint8_t> pixels;
        for (std::int32_t i = 0; i < width * height; ++i) {
            // Mostly dark pixels, so that borders and zones alternate.
            for (int channel = 0; channel < 3; ++channel) {
                pixels.push_back(levels[random() % (random() % 4 == 0 ? 9 : 8)]);
            }
            pixels.push_back(static_cast<std::uint8_t>(random()));
        }
        for (std::uint8_t threshold : {0, 20, 32}) {
            const Orvo::Tessel::BorderRule rule{threshold};
            std::uint32_t zones = 0;
            const std::vector<std::uint32_t> expected =
                HalvoraTest::LabelPixels(pixels.data(), width, height, rule, zones);
            ASSERT_EQ(labeller.LabelPixels(pixels.data(), width, height,
                                           static_cast<std::size_t>(width) * 4, rule),
                      zones);
            std::vector<std::uint32_t> labels(static_cast<std::size_t>(width) * height);
            labeller.WriteLabels(labels.data(), static_cast<std::size_t>(width));
            ASSERT_EQ(labels, expected) << "round " << round << ", threshold " << int(threshold);
            // The same rows handed over one at a time, as a picture read row
            // by row arrives, give the same labelling.
            fed.BeginRows(width, height);
            for (std::int32_t y = 0; y < height; ++y) {
                fed.AddPixelRow(pixels.data() + static_cast<std::size_t>(y) * width * 4, rule);
            }
            ASSERT_EQ(fed.FinishRows(), zones);
            std::fill(labels.begin(), labels.end(), 0xFFFFFFFFu);
            fed.WriteLabels(labels.data(), static_cast<std::size_t>(width));
            ASSERT_EQ(labels, expected)
                << "fed by rows: round " << round << ", threshold " << int(threshold);
            zonesSeen += zones;
        }
    }
    EXPECT_GT(zonesSeen, 2000u);
}

// Rows handed over one at a time must be as many as the grid is high: a row
// too many, or the end before the last row, is a caller's fault and leaves no
// result.
TEST(ZoneLabellerTest, RowsHandedOverMustFillTheGrid) {
    const std::vector<std::uint8_t> row(3 * 4, 255);
    ZoneLabeller labeller;
    labeller.BeginRows(3, 2);
    labeller.AddPixelRow(row.data());
    EXPECT_THROW(labeller.FinishRows(), std::logic_error);
    EXPECT_EQ(labeller.GetZoneCount(), 0u);
    labeller.AddPixelRow(row.data());
    EXPECT_THROW(labeller.AddPixelRow(row.data()), std::logic_error);
    EXPECT_EQ(labeller.FinishRows(), 1u);
    EXPECT_EQ(labeller.GetZoneArea(1), 6u);
    labeller.BeginRows(0, 5);
    EXPECT_THROW(labeller.AddPixelRow(row.data()), std::logic_error);
    EXPECT_EQ(labeller.FinishRows(), 0u);
}

// Rows are reported as counting progress every so many rows and at the end;
// a cancel stops the labelling at the next report with WorkCancelled and
// leaves an empty result, and the labeller works again afterwards.
TEST(ZoneLabellerTest, ReportsRowsAndStopsWhenCancelled) {
    const std::int32_t height = ZoneLabeller::RowsPerReport * 3 + 5;
    Picture picture = HalvoraTest::Draw(std::vector<std::string>(height, "..#.."));
    const std::vector<std::uint8_t> states = StatesOf(picture);
    ZoneLabeller labeller;
    {
        HalvoraTest::RecordingMonitor monitor;
        Orvo::Error::ScopedWorkMonitor scope(&monitor);
        EXPECT_EQ(labeller.LabelStates(states.data(), 5, height), 2u);
        std::vector<std::uint64_t> done;
        for (const auto& entry : monitor.Of(WorkStage::Counting)) {
            EXPECT_EQ(entry.total, static_cast<std::uint64_t>(height));
            done.push_back(entry.done);
        }
        const std::uint64_t step = ZoneLabeller::RowsPerReport;
        EXPECT_EQ(done, (std::vector<std::uint64_t>{0, step, 2 * step, 3 * step,
                                                    static_cast<std::uint64_t>(height)}));
    }
    {
        HalvoraTest::RecordingMonitor monitor;
        monitor.cancelStage = WorkStage::Counting;
        monitor.cancelAt = ZoneLabeller::RowsPerReport;
        Orvo::Error::ScopedWorkMonitor scope(&monitor);
        EXPECT_THROW(labeller.LabelStates(states.data(), 5, height), Orvo::Error::WorkCancelled);
        EXPECT_EQ(monitor.Of(WorkStage::Counting).back().done,
                  static_cast<std::uint64_t>(ZoneLabeller::RowsPerReport));
        // Nothing of the part done is answered.
        EXPECT_EQ(labeller.GetZoneCount(), 0u);
        EXPECT_EQ(labeller.GetZoneAt(0, 0), 0u);
        EXPECT_EQ(labeller.GetZoneAt(4, height - 1), 0u);
    }
    EXPECT_EQ(labeller.LabelStates(states.data(), 5, height), 2u);
    EXPECT_EQ(labeller.GetZoneArea(2), static_cast<std::uint64_t>(2 * height));
}

}  // namespace

namespace {

// The runs of every row, walked forwards and backwards and searched from any
// column, read back as the labels written out: whatever the borders between
// them (one cell, several, at either end of the row).
TEST(ZoneLabellerTest, TheRunsOfEachRowAreItsLabels) {
    std::mt19937 random(5);
    ZoneLabeller labeller;
    for (int round = 0; round < 200; ++round) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 40);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 12);
        const Picture picture =
            HalvoraTest::RandomPicture(random, static_cast<RandomShape>(round % 4), width, height);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << width << " x " << height);
        const std::vector<std::uint32_t> labels = LabelAndWrite(labeller, picture, Input::States);
        for (std::int32_t y = 0; y < height; ++y) {
            std::vector<std::uint32_t> fromRuns(static_cast<std::size_t>(width), 0);
            std::vector<ZoneLabeller::Run> forwards;
            for (auto run = labeller.RowBegin(y); run != labeller.RowEnd(y); ++run) {
                ASSERT_LT(run->start, run->end);
                ASSERT_LE(run->end, static_cast<std::uint32_t>(width));
                if (!forwards.empty()) {
                    ASSERT_LT(forwards.back().end, run->start) << "runs touch or overlap";
                }
                std::fill(fromRuns.begin() + run->start, fromRuns.begin() + run->end, run->zone);
                forwards.push_back(*run);
            }
            ASSERT_TRUE(std::equal(fromRuns.begin(), fromRuns.end(),
                                   labels.begin() + static_cast<std::ptrdiff_t>(y) * width))
                << "row " << y;
            std::vector<ZoneLabeller::Run> backwards;
            for (auto run = labeller.RowEnd(y); run != labeller.RowBegin(y);) {
                --run;
                backwards.insert(backwards.begin(), *run);
            }
            ASSERT_EQ(backwards.size(), forwards.size());
            for (std::size_t i = 0; i < forwards.size(); ++i) {
                ASSERT_EQ(backwards[i].start, forwards[i].start);
                ASSERT_EQ(backwards[i].end, forwards[i].end);
            }
            for (std::uint32_t x = 0; x <= static_cast<std::uint32_t>(width); ++x) {
                const auto expected = std::find_if(forwards.begin(), forwards.end(),
                                                   [x](const auto& r) { return r.end > x; });
                const auto from = labeller.RowFrom(y, x);
                if (expected == forwards.end()) {
                    ASSERT_TRUE(from == labeller.RowEnd(y)) << "row " << y << " column " << x;
                } else {
                    ASSERT_TRUE(from != labeller.RowEnd(y)) << "row " << y << " column " << x;
                    ASSERT_EQ(from->start, expected->start) << "row " << y << " column " << x;
                }
            }
        }
    }
}

// The densest maps: runs one cell wide with one border cell between them
// (a checkerboard), runs of two cells between walls every third column, and
// gaps of two cells. The labeller keeps at most four bytes per cell for the
// runs, plus four per zone for the areas and its row starts.
TEST(ZoneLabellerTest, DenseMapsTakeAtMostALabelPerCellForTheirRuns) {
    constexpr std::int32_t Side = 600;
    struct Case {
        const char* name;
        bool (*border)(std::int32_t x, std::int32_t y);
    };
    const Case cases[] = {
        {"checkerboard", [](std::int32_t x, std::int32_t y) { return (x + y) % 2 == 1; }},
        {"walls every third column", [](std::int32_t x, std::int32_t) { return x % 3 == 2; }},
        {"one cell, two border cells", [](std::int32_t x, std::int32_t) { return x % 3 != 0; }},
    };
    ZoneLabeller labeller;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> states;
        for (std::int32_t y = 0; y < Side; ++y) {
            for (std::int32_t x = 0; x < Side; ++x) {
                states.push_back(c.border(x, y) ? ZoneFill::BorderFlag : 0);
            }
        }
        const std::uint32_t zones = labeller.LabelStates(states.data(), Side, Side);
        const std::size_t cells = std::size_t{Side} * Side;
        const std::size_t rowStarts = (Side + 1) * sizeof(std::size_t);
        EXPECT_LE(labeller.GetMemoryBytes(), 4 * cells + 4 * (zones + 1) + rowStarts) << c.name;
        for (std::int32_t x = 0; x < Side; ++x) {
            ASSERT_EQ(labeller.GetZoneAt(x, Side / 2) == 0, c.border(x, Side / 2))
                << c.name << " column " << x;
        }
    }
}

}  // namespace

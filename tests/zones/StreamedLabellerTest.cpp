// The streamed labeller against the in-memory one: drawn maps whose zones
// merge late, coil or touch every edge, thin maps, maps of many zones, random
// maps through each input, and a tall map whose labels must be reused. On the
// same maps, a second reading numbers every run as the in-memory labeller does.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/DrawnMaps.h"
#include "zones/StreamedAdjacency.h"
#include "zones/StreamedLabeller.h"
#include "zones/ZoneAdjacency.h"
#include "zones/ZoneLabeller.h"
#include "zones/ZoneRowNumbers.h"

namespace {

using HalvoraTest::Picture;
using HalvoraTest::RandomShape;
using Orvo::Tessel::BorderRule;
using Orvo::Tessel::StreamedAdjacency;
using Orvo::Tessel::StreamedLabeller;
using Orvo::Tessel::ZoneAdjacency;
using Orvo::Tessel::ZoneLabeller;
using Orvo::Tessel::ZonePair;
using Orvo::Tessel::ZoneRowNumbers;
using Zone = StreamedLabeller::Zone;

// What the in-memory labeller says of each zone, in its numbering.
std::vector<Zone> ZonesInMemory(const std::vector<std::uint8_t>& bits, std::int32_t width,
                                std::int32_t height, BorderRule rule) {
    ZoneLabeller labeller;
    const std::uint32_t count =
        labeller.LabelPixels(bits.data(), width, height, std::size_t(width) * 4, rule);
    std::vector<Zone> zones(std::size_t{count} + 1);
    std::vector<bool> seen(std::size_t{count} + 1, false);
    for (std::int32_t y = 0; y < height; ++y) {
        for (const auto run : labeller.Runs(y)) {
            Zone& zone = zones[run.zone];
            const auto start = static_cast<std::int32_t>(run.start);
            const auto last = static_cast<std::int32_t>(run.end) - 1;
            if (!seen[run.zone]) {
                seen[run.zone] = true;
                zone.number = run.zone;
                zone.firstX = zone.minX = start;
                zone.firstY = y;
                zone.maxX = last;
            }
            zone.area += run.end - run.start;
            zone.minX = std::min(zone.minX, start);
            zone.maxX = std::max(zone.maxX, last);
            zone.maxY = y;
            zone.edges |=
                static_cast<std::uint8_t>((y == 0 ? StreamedLabeller::Top : 0) |
                                          (y == height - 1 ? StreamedLabeller::Bottom : 0) |
                                          (start == 0 ? StreamedLabeller::Left : 0) |
                                          (last == width - 1 ? StreamedLabeller::Right : 0));
        }
    }
    zones.erase(zones.begin());
    return zones;
}

enum class Input { Pixels, States, Runs };

// The zones the streamed labeller gives for the pixels, fed through `input`.
std::vector<Zone> ZonesStreamed(const std::vector<std::uint8_t>& bits, std::int32_t width,
                                std::int32_t height, BorderRule rule, Input input) {
    std::vector<Zone> zones;
    StreamedLabeller labeller(width, [&](const Zone& zone) { zones.push_back(zone); });
    std::vector<std::uint8_t> states(static_cast<std::size_t>(width));
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bits.data() + std::size_t(y) * width * 4;
        std::vector<StreamedLabeller::Span> runs;
        for (std::int32_t x = 0; x < width; ++x) {
            const bool border = rule.IsBorder(row + std::size_t(x) * 4);
            states[x] = border ? 1 : 0;
            if (!border) {
                if (!runs.empty() && runs.back().end == static_cast<std::uint32_t>(x)) {
                    ++runs.back().end;
                } else {
                    runs.push_back(
                        {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x) + 1});
                }
            }
        }
        switch (input) {
            case Input::Pixels:
                labeller.AddPixelRow(row, rule);
                break;
            case Input::States:
                labeller.AddStateRow(states.data());
                break;
            case Input::Runs:
                labeller.AddRuns(runs);
                break;
        }
    }
    labeller.Finish();
    EXPECT_EQ(labeller.GetZoneCount(), zones.size());
    EXPECT_EQ(labeller.GetNumberedZones(), zones.size());
    EXPECT_EQ(labeller.GetOpenZones(), 0u);
    return zones;
}

void ExpectSameZones(const std::vector<Zone>& streamed, const std::vector<Zone>& inMemory) {
    ASSERT_EQ(streamed.size(), inMemory.size());
    for (std::size_t i = 0; i < streamed.size(); ++i) {
        const Zone& s = streamed[i];
        const Zone& m = inMemory[i];
        SCOPED_TRACE(testing::Message() << "zone " << i + 1);
        ASSERT_EQ(s.number, i + 1);
        ASSERT_EQ(s.number, m.number);
        ASSERT_EQ(s.firstX, m.firstX);
        ASSERT_EQ(s.firstY, m.firstY);
        ASSERT_EQ(s.area, m.area);
        ASSERT_EQ(s.minX, m.minX);
        ASSERT_EQ(s.maxX, m.maxX);
        ASSERT_EQ(s.maxY, m.maxY);
        ASSERT_EQ(int(s.edges), int(m.edges));
    }
}

// A first reading keeping its births, then a second reading: every run of
// every row has the zone the in-memory labeller gives it.
void ExpectSecondReadingAsInMemory(const std::vector<std::uint8_t>& bits, std::int32_t width,
                                   std::int32_t height, BorderRule rule) {
    StreamedLabeller first(width, [](const Zone&) {});
    first.KeepBirthZones();
    for (std::int32_t y = 0; y < height; ++y) {
        first.AddPixelRow(bits.data() + std::size_t(y) * width * 4, rule);
    }
    first.Finish();
    ZoneRowNumbers second(width, first.TakeBirthZones());
    ZoneLabeller inMemory;
    inMemory.LabelPixels(bits.data(), width, height, std::size_t(width) * 4, rule);
    for (std::int32_t y = 0; y < height; ++y) {
        const auto runs = second.AddPixelRow(bits.data() + std::size_t(y) * width * 4, rule);
        std::vector<ZoneRowNumbers::Run> expected;
        for (const auto run : inMemory.Runs(y)) {
            expected.push_back({run.start, run.end, run.zone});
        }
        ASSERT_EQ(runs.size(), expected.size()) << "row " << y;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            ASSERT_EQ(runs[k].start, expected[k].start) << "row " << y << ", run " << k;
            ASSERT_EQ(runs[k].end, expected[k].end) << "row " << y << ", run " << k;
            ASSERT_EQ(runs[k].zone, expected[k].zone) << "row " << y << ", run " << k;
        }
    }
    EXPECT_TRUE(second.IsWhole());
}

// The adjacency gathered from the rows as they pass, against the one of the
// in-memory labeller's labels: the same pairs in the same order, with the
// same shared borders.
void ExpectAdjacencyAsInMemory(const std::vector<std::uint8_t>& bits, std::int32_t width,
                               std::int32_t height, BorderRule rule) {
    ZoneLabeller inMemory;
    const std::uint32_t zones =
        inMemory.LabelPixels(bits.data(), width, height, std::size_t(width) * 4, rule);
    std::vector<std::uint32_t> labels(std::size_t(width) * std::size_t(height));
    inMemory.WriteLabels(labels.data(), std::size_t(width));
    const ZoneAdjacency expected(labels.data(), width, height, zones);

    StreamedLabeller labeller(width, [](const Zone&) {});
    labeller.KeepBirthZones();
    StreamedAdjacency adjacency(width);
    labeller.SetRowSink(
        [&adjacency](std::span<const StreamedLabeller::BirthRun> runs) { adjacency.AddRow(runs); });
    for (std::int32_t y = 0; y < height; ++y) {
        labeller.AddPixelRow(bits.data() + std::size_t(y) * width * 4, rule);
    }
    labeller.Finish();
    ASSERT_EQ(labeller.GetZoneCount(), zones);
    const std::vector<std::uint32_t> births = labeller.TakeBirthZones();
    const ZoneAdjacency streamed = adjacency.Finish(births, zones);
    EXPECT_EQ(streamed.GetZoneCount(), zones);
    const std::span<const ZonePair> got = streamed.GetPairs();
    const std::span<const ZonePair> want = expected.GetPairs();
    ASSERT_EQ(std::vector<ZonePair>(got.begin(), got.end()),
              std::vector<ZonePair>(want.begin(), want.end()));
}

void ExpectSameAsInMemory(const Picture& picture, BorderRule rule = {}) {
    const std::vector<std::uint8_t> bits = picture.Bits();
    {
        SCOPED_TRACE("second reading");
        ExpectSecondReadingAsInMemory(bits, picture.width, picture.height, rule);
    }
    {
        SCOPED_TRACE("adjacency");
        ExpectAdjacencyAsInMemory(bits, picture.width, picture.height, rule);
    }
    const std::vector<Zone> expected = ZonesInMemory(bits, picture.width, picture.height, rule);
    for (Input input : {Input::Pixels, Input::States, Input::Runs}) {
        SCOPED_TRACE(input == Input::Pixels   ? "pixels"
                     : input == Input::States ? "states"
                                              : "runs");
        ExpectSameZones(ZonesStreamed(bits, picture.width, picture.height, rule, input), expected);
    }
}

struct DrawnCase {
    const char* name;
    std::vector<std::string> rows;  // '#' black, anything else light
    std::uint64_t zones;
};

class StreamedDrawnTest : public testing::TestWithParam<DrawnCase> {};

TEST_P(StreamedDrawnTest, GivesTheZonesOfTheInMemoryLabeller) {
    const Picture picture = HalvoraTest::Draw(GetParam().rows);
    const std::vector<std::uint8_t> bits = picture.Bits();
    EXPECT_EQ(ZonesStreamed(bits, picture.width, picture.height, {}, Input::Pixels).size(),
              GetParam().zones);
    ExpectSameAsInMemory(picture);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, StreamedDrawnTest,
    testing::Values(
        // Two arms born apart meet six rows later; the zone between them was
        // born after the right arm, which is merged away: it keeps number 2.
        DrawnCase{"ArmsMergeManyRowsLater",
                  {"a#b#c", "a#b#c", "a#b#c", "a#b#c", "a#b#c", "a###c", "ccccc"},
                  2},
        DrawnCase{"AU", {"a#####a", "a#bbb#a", "a#bbb#a", "a#####a", "aaaaaaa"}, 2},
        // The top middle border cell has both arms of one zone around it and
        // the zone between them: the arms, born apart, join three rows later,
        // and the cell counts once for that pair of zones.
        DrawnCase{"ArmsOfOneZoneAroundABorderCell", {"aa#aa", "a#b#a", "a###a", "aaaaa"}, 2},
        // A spiral: one zone winding inwards, its arms closing nothing until
        // the end; the zone inside born late.
        DrawnCase{"Spiral",
                  {"aaaaaaaaa", "########a", "aaaaaaa#a", "a#####a#a", "a#bbb#a#a", "a#####a#a",
                   "a#aaaaa#a", "a#######a", "aaaaaaaaa"},
                  2},
        DrawnCase{"ZonesOnEveryEdge", {"a#b", "###", "c#d", "#e#", "f#g"}, 7},
        // A frame zone open from the first row to the last, zones closing
        // inside it wait for its number.
        DrawnCase{"FrameAroundZones",
                  {"aaaaaaa", "a#####a", "a#b#c#a", "a#####a", "a#d#e#a", "a#####a", "aaaaaaa"},
                  5},
        DrawnCase{"OneRow", {"ab#cd#e##f"}, 4},
        DrawnCase{"OneColumn", {"a", "#", "b", "b", "#", "#", "c"}, 3},
        DrawnCase{"OnlyBorders", {"###", "###"}, 0}, DrawnCase{"OneZone", {"aaaa"}, 1},
        // a and c join through a later run, b closes alone, d goes on to
        // the last row.
        DrawnCase{"TreesJoinThroughLaterRuns",
                  {"a#b#c#d", "a#b#c#d", "a###c#d", "aaaac#d", "#####dd", "ddddddd"},
                  3}),
    [](const testing::TestParamInfo<DrawnCase>& testCase) {
        return std::string(testCase.param.name);
    });

// More than 2^16 zones of one cell, on a grid of lines every second row and
// column, and the same zones in a frame that keeps the window long.
TEST(StreamedLabellerTest, ManyZonesAsInMemory) {
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "open");
        constexpr std::int32_t Side = 520;
        Picture picture;
        picture.width = picture.height = Side;
        picture.colors.assign(std::size_t(Side) * Side, HalvoraTest::Light);
        for (std::int32_t y = 0; y < Side; ++y) {
            for (std::int32_t x = 0; x < Side; ++x) {
                const bool inside = !framed || (x > 1 && y > 1 && x < Side - 2 && y < Side - 2);
                if ((inside && (x % 2 == 1 || y % 2 == 1)) ||
                    (framed && (x == 1 || y == 1 || x == Side - 2 || y == Side - 2))) {
                    picture.At(x, y) = HalvoraTest::Black;
                }
            }
        }
        const std::vector<std::uint8_t> bits = picture.Bits();
        const std::vector<Zone> expected = ZonesInMemory(bits, Side, Side, {});
        ASSERT_GT(expected.size(), 65536u);
        ExpectSameZones(ZonesStreamed(bits, Side, Side, {}, Input::Pixels), expected);
        ExpectSecondReadingAsInMemory(bits, Side, Side, {});
        ExpectAdjacencyAsInMemory(bits, Side, Side, {});
    }
}

// A second reading of other rows than the first: a birth too many is
// refused at once, one too few is told at the end.
TEST(StreamedLabellerTest, ASecondReadingOfOtherRowsIsTold) {
    const Picture first = HalvoraTest::Draw({"a#b", "a#b", "aaa"});
    const std::vector<std::uint8_t> bits = first.Bits();
    StreamedLabeller labeller(3, [](const Zone&) {});
    labeller.KeepBirthZones();
    for (std::int32_t y = 0; y < 3; ++y) {
        labeller.AddPixelRow(bits.data() + std::size_t(y) * 12);
    }
    labeller.Finish();
    const std::vector<std::uint32_t> births = labeller.TakeBirthZones();
    EXPECT_EQ(births, (std::vector<std::uint32_t>{1, 1}));

    const std::vector<std::uint8_t> more = HalvoraTest::Draw({"a#b#c"}).Bits();
    ZoneRowNumbers tooMany(5, births);
    EXPECT_THROW(tooMany.AddPixelRow(more.data()), ZoneRowNumbers::Diverged);

    const std::vector<std::uint8_t> fewer = HalvoraTest::Draw({"aaa"}).Bits();
    ZoneRowNumbers tooFew(3, births);
    tooFew.AddPixelRow(fewer.data());
    EXPECT_FALSE(tooFew.IsWhole());
}

// Random maps of every shape, under the exact rule and a threshold, through
// every input.
TEST(StreamedLabellerTest, MatchesTheInMemoryLabellerOnRandomMaps) {
    std::mt19937 random(2027);
    std::uint64_t zonesSeen = 0;
    for (int round = 0; round < 400; ++round) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 60);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 45);
        const Picture picture =
            HalvoraTest::RandomPicture(random, static_cast<RandomShape>(round % 4), width, height);
        const BorderRule rule{static_cast<std::uint8_t>(round % 3 == 0 ? 100 : 0)};
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << width << " x " << height);
        ExpectSameAsInMemory(picture, rule);
        if (HasFatalFailure()) {
            return;
        }
        zonesSeen += ZonesInMemory(picture.Bits(), width, height, rule).size();
    }
    EXPECT_GT(zonesSeen, 5000u);
}

// A tall narrow map of many small zones: the total is large, the zones open
// at once few, and the labels in use stay those of two rows.
TEST(StreamedLabellerTest, ReusesTheLabelsOfClosedZones) {
    constexpr std::int32_t Width = 64;
    constexpr std::int32_t Height = 40000;
    std::uint64_t numbered = 0;
    StreamedLabeller labeller(Width, [&](const Zone&) { ++numbered; });
    std::vector<std::uint8_t> open(Width, 0);
    std::vector<std::uint8_t> cells(Width);
    for (std::int32_t x = 0; x < Width; ++x) {
        cells[x] = x % 2;  // columns of zones, a line between each two
    }
    const std::vector<std::uint8_t> line(Width, 1);
    for (std::int32_t y = 0; y < Height; ++y) {
        // In every 1000 rows: bands of zones three rows tall between lines,
        // then one open row that joins the 32 zones of the last band into one.
        const std::int32_t r = y % 1000;
        const bool isLine = r == 999 || (r < 998 && r % 4 == 3);
        labeller.AddStateRow(r == 998 ? open.data() : isLine ? line.data() : cells.data());
    }
    labeller.Finish();
    constexpr std::uint64_t Blocks = Height / 1000;
    constexpr std::uint64_t Expected = Blocks * (249 * 32 + 1);
    EXPECT_EQ(labeller.GetZoneCount(), Expected);
    EXPECT_EQ(labeller.GetNumberedZones(), Expected);
    EXPECT_EQ(numbered, Expected);
    EXPECT_LE(labeller.GetPeakOpenZones(), std::size_t{Width / 2 + 1});
    EXPECT_LE(labeller.GetPeakLabelsInUse(), std::size_t{Width + 2});
    EXPECT_LE(labeller.GetPeakWaitingBirths(), std::size_t{Width + 2});
    EXPECT_LT(labeller.GetPeakMemoryBytes(), std::size_t{64 * 1024});
}

// A zone open from the first row to the last (a frame) keeps the zones
// closed beside it waiting for their numbers; counted without a sink, none
// waits and the memory stays that of two rows.
TEST(StreamedLabellerTest, AFrameHoldsZonesForTheirNumbersOnlyWhenNumbersAreWanted) {
    constexpr std::int32_t Width = 64;
    constexpr std::int32_t Height = 20000;
    std::vector<std::uint8_t> row(Width);
    auto feed = [&](StreamedLabeller& labeller) {
        for (std::int32_t y = 0; y < Height; ++y) {
            for (std::int32_t x = 0; x < Width; ++x) {
                // Column 0 open all the way down, a line in column 1, and
                // zones of one row between lines to its right.
                row[x] = x == 0 ? 0 : x == 1 || y % 2 == 1 ? 1 : 0;
            }
            labeller.AddStateRow(row.data());
        }
        labeller.Finish();
    };
    constexpr std::uint64_t Expected = 1 + Height / 2;
    std::uint64_t numbered = 0;
    StreamedLabeller numbering(Width, [&](const StreamedLabeller::Zone&) { ++numbered; });
    feed(numbering);
    EXPECT_EQ(numbering.GetZoneCount(), Expected);
    EXPECT_EQ(numbered, Expected);
    EXPECT_GE(numbering.GetPeakWaitingBirths(), std::size_t{Height / 2});
    StreamedLabeller counting(Width);
    feed(counting);
    EXPECT_EQ(counting.GetZoneCount(), Expected);
    EXPECT_EQ(counting.GetPeakWaitingBirths(), 0u);
    EXPECT_LE(counting.GetPeakLabelsInUse(), 4u);
    EXPECT_LT(counting.GetPeakMemoryBytes(), std::size_t{4096});
}

TEST(StreamedLabellerTest, RefusesRunsOutOfOrderAndRowsAfterTheEnd) {
    EXPECT_THROW(StreamedLabeller(0), std::invalid_argument);
    StreamedLabeller labeller(10);
    const std::vector<StreamedLabeller::Span> touching{{0, 3}, {3, 5}};
    EXPECT_THROW(labeller.AddRuns(touching), std::invalid_argument);
    const std::vector<StreamedLabeller::Span> outside{{8, 11}};
    EXPECT_THROW(labeller.AddRuns(outside), std::invalid_argument);
    const std::vector<StreamedLabeller::Span> empty{{4, 4}};
    EXPECT_THROW(labeller.AddRuns(empty), std::invalid_argument);
    const std::vector<StreamedLabeller::Span> fine{{0, 3}, {4, 10}};
    labeller.AddRuns(fine);
    labeller.Finish();
    EXPECT_EQ(labeller.GetZoneCount(), 2u);
    EXPECT_THROW(labeller.AddRuns(fine), std::logic_error);
}

}  // namespace

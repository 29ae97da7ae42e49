// The count's diagnosis and the border threshold: small drawn maps, and a
// twelve-zone map saved as JPEG whose lines are no longer black.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "zones/BorderRule.h"
#include "zones/CountDiagnosis.h"
#include "zones/StreamedLabeller.h"
#include "zones/ZoneGraphPictures.h"
#include "zones/ZoneLabeller.h"

namespace {

using HalvoraTest::LabelledMap;
using HalvoraTest::Picture;
using Orvo::Graphics::Color;
using Orvo::Tessel::BorderRule;
using Orvo::Tessel::CountDiagnosis;

// Rows of equal length: '#' black, '.' light, 'd' near-black (20, 25, 30),
// 'm' at the near-black limit (32, 32, 0), 'g' dark grey above it (40, 40,
// 40).
Picture DrawShades(const std::vector<std::string>& rows) {
    Picture picture = HalvoraTest::Draw(rows);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            switch (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) {
                case 'd':
                    picture.At(x, y) = {20, 25, 30, 255};
                    break;
                case 'm':
                    picture.At(x, y) = {32, 32, 0, 255};
                    break;
                case 'g':
                    picture.At(x, y) = {40, 40, 40, 255};
                    break;
                default:
                    break;
            }
        }
    }
    return picture;
}

CountDiagnosis Diagnose(const Picture& picture, BorderRule rule, std::uint32_t& zones) {
    const LabelledMap map = HalvoraTest::LabelPicture(picture, rule);
    zones = map.zoneCount;
    const std::vector<std::uint8_t> bits = picture.Bits();
    return CountDiagnosis::Diagnose(bits.data(), map.labels.data(), map.width, map.height,
                                    map.zoneCount, rule);
}

struct DiagnosisCase {
    const char* name;
    std::vector<std::string> rows;
    std::uint8_t threshold;
    std::uint32_t zones;
    CountDiagnosis expected;
};

class DrawnDiagnosis : public testing::TestWithParam<DiagnosisCase> {};

// The diagnosis from the runs of the zone labeller, which labels the
// pixels itself under the rule.
CountDiagnosis DiagnoseRuns(const Picture& picture, BorderRule rule, std::uint32_t& zones) {
    const std::vector<std::uint8_t> bits = picture.Bits();
    Orvo::Tessel::ZoneLabeller labeller;
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    zones = labeller.LabelPixels(bits.data(), picture.width, picture.height, stride, rule);
    return CountDiagnosis::Diagnose(bits.data(), stride, labeller, rule);
}

// The diagnosis whose near-black pixels the labelling counted as it read
// the pixels: the picture whole, or a row at a time (the zone labeller's
// rows and the streamed labeller's).
struct FoldedDiagnoses {
    CountDiagnosis whole;
    CountDiagnosis rows;
    std::uint64_t streamedNearBlack = 0;
};

FoldedDiagnoses DiagnoseFolded(const Picture& picture, BorderRule rule) {
    const std::vector<std::uint8_t> bits = picture.Bits();
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    FoldedDiagnoses folded;
    Orvo::Tessel::ZoneLabeller labeller;
    std::uint64_t nearBlack = 0;
    labeller.LabelPixels(bits.data(), picture.width, picture.height, stride, rule,
                         CountDiagnosis::NearBlackLimit, nearBlack);
    folded.whole = CountDiagnosis::Diagnose(nearBlack, labeller);
    nearBlack = 0;
    Orvo::Tessel::StreamedLabeller streamed(picture.width);
    labeller.BeginRows(picture.width, picture.height);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = bits.data() + static_cast<std::size_t>(y) * stride;
        labeller.AddPixelRow(row, rule, CountDiagnosis::NearBlackLimit, nearBlack);
        streamed.AddPixelRow(row, rule, CountDiagnosis::NearBlackLimit, folded.streamedNearBlack);
    }
    labeller.FinishRows();
    folded.rows = CountDiagnosis::Diagnose(nearBlack, labeller);
    return folded;
}

TEST_P(DrawnDiagnosis, CountsWhatACarefulUserChecks) {
    const DiagnosisCase& drawn = GetParam();
    for (auto diagnose : {Diagnose, DiagnoseRuns}) {
        SCOPED_TRACE(diagnose == Diagnose ? "labels" : "runs");
        std::uint32_t zones = 0;
        const CountDiagnosis diagnosis = diagnose(DrawShades(drawn.rows), {drawn.threshold}, zones);
        EXPECT_EQ(zones, drawn.zones);
        EXPECT_EQ(diagnosis, drawn.expected);
    }
    // The near-black pixels alone, without labels, are the same figure.
    const Picture picture = DrawShades(drawn.rows);
    const std::vector<std::uint8_t> bits = picture.Bits();
    EXPECT_EQ(CountDiagnosis::CountNearBlackPixels(bits.data(), picture.width, picture.height,
                                                   {drawn.threshold}),
              drawn.expected.nearBlackPixels);
}

// Zones in row-major order of their first cells: 1 the top left (with a
// near-black pixel inside), 2 the right, 3 the 'm' speck, 4 the 'g' speck.
const std::vector<std::string> Specks = {
    "...#..",  //
    ".d.#..",  //
    "####..",  //
    "m#g#.#",
};

INSTANTIATE_TEST_SUITE_P(
    Maps, DrawnDiagnosis,
    testing::Values(
        DiagnosisCase{"ExactBlackBorders", Specks, 0, 4, {2, 2, 4, 2, 7, 7.0 / 24}},
        // With a threshold of 32 the two near-black pixels are borders: the
        // 'm' speck is gone and the dark grey one stays.
        DiagnosisCase{"ThresholdTakesNearBlack", Specks, 32, 3, {0, 1, 3, 2, 7, 7.0 / 24}},
        DiagnosisCase{"ThresholdJustBelowTheLimit", Specks, 31, 4, {1, 2, 4, 2, 7, 7.0 / 24}},
        DiagnosisCase{"FramedZonesTouchNoEdge",
                      {"######",  //
                       "#..#.#",  //
                       "#..#.#",  //
                       "######"},
                      0,
                      2,
                      {0, 0, 0, 1, 4, 4.0 / 24}},
        DiagnosisCase{"NoZone", {"###", "###"}, 0, 0, {0, 0, 0, 0, 0, 0.0}}),
    [](const testing::TestParamInfo<DiagnosisCase>& param) {
        return std::string(param.param.name);
    });

// On random maps with dark pixels strewn in, both forms give the same
// diagnosis under several thresholds.
TEST(CountDiagnosis, RunsAndLabelsAgreeOnRandomMaps) {
    std::mt19937 random(12);
    std::uint64_t edgeZones = 0;
    std::uint64_t oneCellZones = 0;
    std::uint64_t nearBlack = 0;
    for (int round = 0; round < 40; ++round) {
        const std::int32_t width = 2 + static_cast<std::int32_t>(random() % 60);
        const std::int32_t height = 2 + static_cast<std::int32_t>(random() % 40);
        Picture picture = HalvoraTest::VoronoiPicture(random, width, height, 1 + round % 15);
        // Dark specks, and pixels whose channels sit on either side of the
        // near-black limit and of the bytes' high bit.
        const std::uint8_t levels[] = {0, 1, 31, 32, 33, 95, 96, 127, 128, 160, 161, 223, 255};
        for (int speck = 0; speck < width * height / 10; ++speck) {
            const auto shade = static_cast<std::uint8_t>(random() % 48);
            Orvo::Graphics::Color& pixel = picture.At(static_cast<std::int32_t>(random() % width),
                                                      static_cast<std::int32_t>(random() % height));
            pixel = {shade, shade, 0, 255};
            if (speck % 2 == 0) {
                pixel = {levels[random() % 13], levels[random() % 13], levels[random() % 13],
                         static_cast<std::uint8_t>(random())};
            }
        }
        for (std::uint8_t threshold : {0, 16, 31, 32, 40}) {
            std::uint32_t zones = 0;
            std::uint32_t runZones = 0;
            const CountDiagnosis expected = Diagnose(picture, {threshold}, zones);
            ASSERT_EQ(DiagnoseRuns(picture, {threshold}, runZones), expected)
                << "round " << round << ", threshold " << int(threshold);
            ASSERT_EQ(runZones, zones);
            const FoldedDiagnoses folded = DiagnoseFolded(picture, {threshold});
            ASSERT_EQ(folded.whole, expected)
                << "round " << round << ", threshold " << int(threshold);
            ASSERT_EQ(folded.rows, expected)
                << "round " << round << ", threshold " << int(threshold);
            ASSERT_EQ(folded.streamedNearBlack, expected.nearBlackPixels);
            nearBlack += expected.nearBlackPixels;
            edgeZones += expected.edgeZones;
            oneCellZones += expected.oneCellZones;
        }
    }
    EXPECT_GT(edgeZones, 100u);
    EXPECT_GT(oneCellZones, 10u);
    EXPECT_GT(nearBlack, 1000u);
}

// The labelling's count of dark zone pixels for any limit, against the
// pixels' channels tested one by one: limits on either side of the bytes'
// high bit (two ways of testing), at and below the rule's threshold (none).
TEST(CountDiagnosis, LabellingCountsDarkZonePixelsForAnyLimit) {
    std::mt19937 random(5);
    const std::int32_t width = 37;
    const std::int32_t height = 23;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width) * height * 4);
    const std::uint8_t levels[] = {0, 1, 20, 31, 32, 33, 95, 96, 126, 127, 128, 129, 160, 200, 255};
    for (std::uint8_t& byte : bits) {
        byte = random() % 3 == 0 ? 0 : levels[random() % std::size(levels)];
    }
    struct Case {
        std::uint8_t threshold;
        std::uint8_t limit;
    };
    const Case cases[] = {{0, 32},  {0, 1},    {0, 126}, {0, 127}, {0, 128},   {0, 200},  {0, 255},
                          {20, 32}, {20, 160}, {32, 32}, {40, 32}, {127, 128}, {200, 255}};
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (const Case& c : cases) {
        const BorderRule rule{c.threshold};
        std::uint64_t expected = 0;
        for (std::size_t at = 0; at < bits.size(); at += 4) {
            const std::uint8_t brightest = std::max({bits[at], bits[at + 1], bits[at + 2]});
            expected += !rule.IsBorder(&bits[at]) && brightest <= c.limit;
        }
        Orvo::Tessel::ZoneLabeller counting;
        Orvo::Tessel::ZoneLabeller plain;
        std::uint64_t dark = 0;
        const std::uint32_t zones =
            counting.LabelPixels(bits.data(), width, height, stride, rule, c.limit, dark);
        EXPECT_EQ(dark, expected) << "threshold " << int(c.threshold) << ", limit " << int(c.limit);
        // The runs are those of the labelling that counts nothing.
        ASSERT_EQ(plain.LabelPixels(bits.data(), width, height, stride, rule), zones);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                ASSERT_EQ(counting.GetZoneAt(x, y), plain.GetZoneAt(x, y));
            }
        }
    }
}

TEST(CountDiagnosis, RefusesLabelsAboveTheZoneCount) {
    const std::vector<std::uint8_t> pixels(3 * 4, 255);
    const std::vector<std::uint32_t> labels = {1, 0, 2};
    EXPECT_THROW(CountDiagnosis::Diagnose(pixels.data(), labels.data(), 3, 1, 1, {}),
                 std::invalid_argument);
    EXPECT_THROW(CountDiagnosis::Diagnose(nullptr, labels.data(), 3, 1, 2, {}),
                 std::invalid_argument);
}

TEST(BorderRule, TakesRedGreenAndBlueAtMostTheThresholdWhateverTheAlpha) {
    const BorderRule exact{};
    const BorderRule tolerant{32};
    const std::uint8_t black[4] = {0, 0, 0, 0};
    const std::uint8_t dark[4] = {32, 10, 0, 255};  // blue, green, red, alpha
    const std::uint8_t darkRed[4] = {0, 0, 33, 255};
    EXPECT_TRUE(exact.IsBorder(black));
    EXPECT_FALSE(exact.IsBorder(dark));
    EXPECT_TRUE(tolerant.IsBorder(dark));
    EXPECT_FALSE(tolerant.IsBorder(darkRed));
    EXPECT_TRUE(tolerant.IsBorder(Color{0, 10, 32, 0}));
    EXPECT_FALSE(tolerant.IsBorder(Color{33, 0, 0, 255}));
}

// Twelve zones of light colours, four across and three down, divided by
// one-pixel black lines; the lines end at the picture's edges.
Picture TwelveZoneMap() {
    const Color colours[12] = {{250, 220, 180, 255}, {190, 230, 250, 255}, {220, 250, 200, 255},
                               {250, 200, 230, 255}, {240, 240, 190, 255}, {200, 210, 250, 255},
                               {250, 230, 210, 255}, {210, 250, 240, 255}, {235, 205, 250, 255},
                               {250, 245, 225, 255}, {200, 240, 215, 255}, {245, 215, 200, 255}};
    Picture picture;
    picture.width = 203;
    picture.height = 152;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const bool line = x % 51 == 50 || y % 51 == 50;
            picture.colors.push_back(line ? HalvoraTest::Black
                                          : colours[(y / 51) * 4 + std::min(x / 51, 3)]);
        }
    }
    return picture;
}

TEST(CountDiagnosis, AJpegMapShowsNearBlackPixelsAndCountsRightWithAThreshold) {
    const Picture original = TwelveZoneMap();
    std::uint32_t zones = 0;
    const CountDiagnosis clean = Diagnose(original, {}, zones);
    ASSERT_EQ(zones, 12u);
    EXPECT_EQ(clean.nearBlackPixels, 0u);

    const Picture jpeg = HalvoraTest::ThroughJpeg(original, 95);
    const CountDiagnosis exact = Diagnose(jpeg, {}, zones);
    // The lines' pixels are dark but mostly not black: the zones run into
    // each other, and the diagnosis sees the dark pixels.
    EXPECT_LT(zones, 12u);
    EXPECT_GT(exact.nearBlackPixels, 100u);
    EXPECT_GT(exact.largestZoneShare, 0.9);

    const CountDiagnosis tolerant = Diagnose(jpeg, {CountDiagnosis::NearBlackLimit}, zones);
    EXPECT_EQ(zones, 12u);
    EXPECT_EQ(tolerant.nearBlackPixels, 0u);
    EXPECT_EQ(tolerant.edgeZones, 10u);  // all but the two in the middle
    EXPECT_EQ(tolerant.oneCellZones, 0u);
}

}  // namespace

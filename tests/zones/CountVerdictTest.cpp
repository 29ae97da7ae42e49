// The count's verdict, the line ends it looks for and the automatic border
// rule: small hand-made maps, exact and through a JPEG encoder.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zones/BorderSetting.h"
#include "zones/CountVerdict.h"
#include "zones/DarkLineRows.h"
#include "zones/DarkLines.h"
#include "zones/LineEnds.h"
#include "zones/StreamedJudge.h"
#include "zones/StreamedLabeller.h"
#include "zones/ZoneGraphPictures.h"
#include "zones/ZoneLabeller.h"

namespace {

using HalvoraTest::Picture;
using Orvo::Graphics::Color;
using Orvo::Tessel::BorderSetting;
using Orvo::Tessel::CountDoubt;
using Orvo::Tessel::CountVerdict;
using Orvo::Tessel::DarkLineRows;
using Orvo::Tessel::DarkLines;
using Orvo::Tessel::LineEnds;
using Orvo::Tessel::StreamedJudge;
using Orvo::Tessel::StreamedLabeller;
using Orvo::Tessel::ZoneLabeller;
using Reason = CountDoubt::Reason;

// 120 x 80: two vertical lines, one horizontal and a diagonal from the
// bottom edge to the right one, `thickness` pixels wide and exactly black,
// every zone in a light colour.
Picture CrossedMap(std::int32_t thickness = 1) {
    // Labels 0 are border pixels and stay black. The other pixels are recoloured after the lines
    // are drawn, because the zones are not known until the lines have cut the picture up.
    Picture picture;
    picture.width = 120;
    picture.height = 80;
    picture.colors.assign(120 * 80, HalvoraTest::Light);
    // Pass t shifts the vertical lines and the diagonal t pixels right and the horizontal one t
    // pixels down. With a thickness of 4 the left line covers x = 40 to 43, the columns the thick
    // gap below has to clear.
    for (std::int32_t t = 0; t < thickness; ++t) {
        for (std::int32_t y = 0; y < 80; ++y) {
            picture.At(40 + t, y) = HalvoraTest::Black;
            picture.At(85 + t, y) = HalvoraTest::Black;
            if (y < 70) {
                // Here y counts steps along the diagonal, not rows: the first pass runs from (50,
                // 79) up to (119, 10). Its pixels touch at their corners only, so the two sides
                // stay apart only if zones connect through pixel sides and not through corners.
                picture.At(50 + y + t, 79 - y) = HalvoraTest::Black;
            }
        }
        for (std::int32_t x = 0; x < 120; ++x) {
            picture.At(x, 30 + t) = HalvoraTest::Black;
        }
    }
    const Color palette[] = {{250, 220, 180, 255}, {190, 230, 250, 255}, {220, 250, 200, 255},
                             {250, 200, 230, 255}, {240, 240, 190, 255}, {200, 210, 250, 255},
                             {250, 230, 210, 255}, {210, 250, 240, 255}, {235, 205, 250, 255}};
    const HalvoraTest::LabelledMap labels = HalvoraTest::LabelPicture(picture);
    for (std::size_t i = 0; i < picture.colors.size(); ++i) {
        // The reference labelling marks border pixels with 0, and these must keep their exact
        // black. The modulo keeps the index inside the nine colours whatever the label is, so
        // zones may share a colour without harm: the lines separate them, not the colours.
        if (labels.labels[i] != 0) {
            picture.colors[i] = palette[labels.labels[i] % std::size(palette)];
        }
    }
    return picture;
}

// The zone count and the verdict on it, kept together so that a test can check both from one
// labelling.
struct Judged {
    std::uint32_t zones = 0;
    CountVerdict verdict;
};

// Labels the whole picture under the given rule and then judges that labelling. The labeller must
// have finished before the verdict, which reads its result along with the same pixels and the same
// setting.
Judged Count(const Picture& picture, BorderSetting setting) {
    const std::vector<std::uint8_t> bits = picture.Bits();
    // Four bytes a pixel with no padding between rows: 120 pixels give a stride of 480.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    ZoneLabeller labeller;
    Judged judged;
    // The automatic rule has to find its border from the picture before anything can be labelled,
    // so it goes through DarkLines. The other settings decide by their pixel rule, and PixelRule
    // is not asked for when automatic is set.
    judged.zones =
        setting.automatic
            ? DarkLines::Label(labeller, bits.data(), picture.width, picture.height, stride)
            : labeller.LabelPixels(bits.data(), picture.width, picture.height, stride,
                                   setting.PixelRule());
    judged.verdict = CountVerdict::Judge(bits.data(), stride, labeller, setting);
    return judged;
}

// Keeps the doubts' order but drops whatever else they carry, so the expected lists have to name
// their reasons in the order the verdict reports them, such as NearBlackPixels before LargestZone.
std::vector<Reason> Reasons(const CountVerdict& verdict) {
    std::vector<Reason> reasons;
    for (const CountDoubt& doubt : verdict.doubts) {
        reasons.push_back(doubt.reason);
    }
    return reasons;
}

constexpr BorderSetting Exact{};
// The automatic flag is what counts here: Count branches on it before it would ask for a pixel
// rule, so the threshold of 0 plays no part in the labelling.
constexpr BorderSetting Automatic{0, true};

TEST(CountVerdict, JudgesHandMadeMapsAsCounted) {
    const Picture exact = CrossedMap();
    const std::uint32_t truth = HalvoraTest::LabelPicture(exact).zoneCount;
    // Two vertical lines and a horizontal one make 3 x 2 = 6 zones. The diagonal crosses three of
    // them, bottom middle, bottom right and top right, and splits each in two: 6 + 3 = 9. The
    // expectations below are relative to this number, so the test stops here if it is off.
    ASSERT_EQ(truth, 9u);

    // One pixel of the left vertical line, between two zones, made light.
    Picture gap = exact;
    // Row 15 lies above the horizontal line at 30, so the opening joins the top left and top
    // middle zones: 9 - 1 = 8. The line's loose ends at (40, 14) and (40, 16) face each other
    // across it, which is what the verdict has to notice.
    gap.At(40, 15) = HalvoraTest::Light;
    // The same map drawn with lines four pixels thick, and two rows of its
    // left vertical line made light.
    const Picture thick = CrossedMap(4);
    // The thicker lines must enclose the same nine zones, or the thick cases could not share truth
    // with the thin ones.
    ASSERT_EQ(HalvoraTest::LabelPicture(thick).zoneCount, truth);
    Picture thickGap = thick;
    // The opening has to span all four columns of the line: a single black column left standing
    // would still keep the two zones apart.
    for (std::int32_t x = 40; x < 44; ++x) {
        thickGap.At(x, 14) = thickGap.At(x, 15) = HalvoraTest::Light;
    }
    // A spoke: a line drawn from the middle of a zone into it, ending far
    // from any other line.
    Picture spoke = exact;
    // The line starts at the left edge and stops at (19, 15), 20 columns short of the line at x =
    // 40 and 15 rows above the one at y = 30. It divides nothing, so the count stays at truth, and
    // an end with nothing close ahead of it must not raise a doubt.
    for (std::int32_t x = 0; x < 20; ++x) {
        spoke.At(x, 15) = HalvoraTest::Black;
    }
    // Dark grey dots closing in single light cells, as noise leaves them.
    Picture specks = exact;
    // The dots surround (8, 60) and (20, 60) on their four sides. Under threshold 32 they are
    // border and cut off one pixel each, hence truth + 2. Under the exact rule they are open, so
    // the count is right but the near-black pixels still raise a doubt.
    for (std::int32_t x : {8, 20}) {
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            specks.At(x + dx, 60 + dy) = HalvoraTest::DarkGrey;
        }
    }

    struct Case {
        const char* name;
        Picture picture;
        BorderSetting setting;
        std::optional<std::uint32_t> zones;  // none: anything but the truth
        std::vector<Reason> reasons;         // empty: not doubtful
    };
    // JPEG is lossy, so a line pixel need not come back as exact black. Under the exact rule the
    // lines then leak and the count depends on the encoder, which is why those cases give no
    // number. The automatic rule has to recover the true count from the same pictures without a
    // doubt.
    const Case cases[] = {
        {"exact map, exact rule", exact, Exact, truth, {}},
        {"exact map, threshold 32", exact, {32, false}, truth, {}},
        {"exact map, automatic rule", exact, Automatic, truth, {}},
        {"JPEG q90, exact rule",
         HalvoraTest::ThroughJpeg(exact, 90, JPEG_ACCURATE),
         Exact,
         std::nullopt,
         {Reason::NearBlackPixels, Reason::LargestZone}},
        {"JPEG q75, exact rule",
         HalvoraTest::ThroughJpeg(exact, 75, JPEG_ACCURATE),
         Exact,
         std::nullopt,
         {Reason::NearBlackPixels, Reason::LargestZone}},
        {"JPEG q90, automatic rule",
         HalvoraTest::ThroughJpeg(exact, 90, JPEG_ACCURATE),
         Automatic,
         truth,
         {}},
        {"JPEG q75, automatic rule",
         HalvoraTest::ThroughJpeg(exact, 75, JPEG_ACCURATE),
         Automatic,
         truth,
         {}},
        {"one-pixel gap", gap, Exact, truth - 1, {Reason::LineEnds}},
        {"one-pixel gap, automatic rule", gap, Automatic, truth - 1, {Reason::LineEnds}},
        {"spoke ending in a zone", spoke, Exact, truth, {}},
        {"thick lines", thick, Exact, truth, {}},
        {"thick lines, automatic rule", thick, Automatic, truth, {}},
        {"two-row gap across a thick line", thickGap, Exact, truth - 1, {Reason::LineEnds}},
        {"specks under threshold 32", specks, {32, false}, truth + 2, {Reason::Specks}},
        {"specks' dark dots under the exact rule", specks, Exact, truth, {Reason::NearBlackPixels}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Judged judged = Count(c.picture, c.setting);
        if (c.zones) {
            EXPECT_EQ(judged.zones, *c.zones);
        } else {
            // Without this a doubtful verdict on a count that happened to be right would pass, and
            // the case would no longer show that the doubt was deserved.
            EXPECT_NE(judged.zones, truth);
        }
        EXPECT_EQ(Reasons(judged.verdict), c.reasons);
        // Ties the yes-or-no answer to the list: it must be doubtful exactly when at least one
        // reason is expected.
        EXPECT_EQ(judged.verdict.IsDoubtful(), !c.reasons.empty());
    }
}

TEST(CountVerdict, NoFalseAlarmOnRandomExactVoronoiMaps) {
    // The fixed seed makes the maps repeatable. One generator serves both loops, so each map
    // depends on those drawn before it: adding a thickness or a seed count in the middle changes
    // the maps that follow.
    std::mt19937 random(19);
    for (std::int32_t thickness : {1, 3, 4, 7}) {
        for (int seeds : {3, 30, 300}) {
            const Picture picture = HalvoraTest::VoronoiPicture(random, 160, 120, seeds, thickness);
            for (BorderSetting setting : {Exact, BorderSetting{32, false}, Automatic}) {
                const Judged judged = Count(picture, setting);
                // The expected number comes from the reference labelling and not from the seed
                // count, since the lines take room from the cells. With 300 seeds on 160 x 120
                // pixels a cell averages 64 pixels, about 8 x 8, which lines seven pixels thick
                // can swallow.
                EXPECT_EQ(judged.zones, HalvoraTest::LabelPicture(picture).zoneCount) << seeds;
                EXPECT_FALSE(judged.verdict.IsDoubtful())
                    << seeds << " seeds, lines " << thickness << ", rule " << setting.Kind();
            }
        }
    }
}

// The verdict of a count read a row at a time: rows to the streamed labeller
// and the judge, each zone's area to the judge as it closes.
CountVerdict JudgeRowByRow(const Picture& picture, BorderSetting setting) {
    const std::vector<std::uint8_t> bits = picture.Bits();
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    StreamedLabeller labeller(picture.width);
    StreamedJudge judge(picture.width, setting);
    // The sink must be in place before the first row, as a zone can close while rows are still
    // coming in. It holds a reference to the judge, so the judge has to live until the labeller
    // has finished.
    labeller.SetAreaSink([&judge](std::uint64_t area) { judge.AddZone(area); });
    for (std::int32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = bits.data() + static_cast<std::size_t>(y) * stride;
        // The labeller needs the pixel rule with the row, while the judge got its setting when it
        // was made. Both must come from the same setting, or the verdict would be about another
        // count.
        labeller.AddPixelRow(row, setting.PixelRule());
        judge.AddPixelRow(row);
    }
    // A zone that reaches the bottom row cannot be closed before the labeller knows that no more
    // rows follow. Its area arrives at the judge through the sink during this call, so the judge
    // has to finish second; otherwise the largest zone's share could miss it.
    labeller.Finish();
    return judge.Finish();
}

TEST(CountVerdict, CountReadRowByRowIsJudgedAsTheWholePicture) {
    const Picture exact = CrossedMap();
    Picture gap = exact;
    gap.At(40, 15) = HalvoraTest::Light;
    // The upper end this leaves, at (85, 76), has just three rows below it, so the streamed judge
    // has to deal with it around the end of the picture, where no further rows come to complete a
    // window.
    gap.At(85, 77) = HalvoraTest::Light;  // an end three rows above the bottom
    std::mt19937 random(23);
    struct Case {
        const char* name;
        Picture picture;
    };
    const Case cases[] = {
        {"exact map", exact},
        {"gaps, one near the bottom", gap},
        {"JPEG q90", HalvoraTest::ThroughJpeg(exact, 90, JPEG_ACCURATE)},
        {"JPEG q75", HalvoraTest::ThroughJpeg(exact, 75, JPEG_ACCURATE)},
        {"Voronoi through JPEG q85",
         HalvoraTest::ThroughJpeg(HalvoraTest::VoronoiPicture(random, 160, 120, 40), 85,
                                  JPEG_ACCURATE)},
        // Fewer rows than the line-end finder's window.
        {"one row", HalvoraTest::Draw({"..#..##...#"})},
        {"two rows ending lines", HalvoraTest::Draw({"#.##.....", "#...#.#.."})},
        {"a line stopping a row above the bottom",
         HalvoraTest::Draw({"..#...", "..#...", "..#...", "..#...", "......"})},
    };
    for (const Case& c : cases) {
        // Automatic is missing from this list because its judge refuses pixel rows, as the end of
        // this test shows. It has a row-by-row test of its own below.
        for (BorderSetting setting : {Exact, BorderSetting{32, false}, BorderSetting{90, false}}) {
            SCOPED_TRACE(std::string(c.name) + ", threshold " + std::to_string(setting.threshold));
            const CountVerdict whole = Count(c.picture, setting).verdict;
            const CountVerdict streamed = JudgeRowByRow(c.picture, setting);
            // The whole-picture verdict is the reference for the streamed one. The figures behind
            // the doubts are compared too, because two verdicts could agree on the doubts while
            // their counts differ.
            EXPECT_EQ(streamed.doubts, whole.doubts);
            EXPECT_EQ(streamed.nearBlackPixels, whole.nearBlackPixels);
            EXPECT_EQ(streamed.darkPixels, whole.darkPixels);
            EXPECT_EQ(streamed.lineEnds, whole.lineEnds);
            EXPECT_EQ(streamed.specks, whole.specks);
            // Compared without a tolerance, so both ways have to arrive at exactly the same value,
            // not merely a close one.
            EXPECT_EQ(streamed.largestZoneShare, whole.largestZoneShare);
            EXPECT_EQ(streamed.ends, whole.ends);
        }
    }
    // The automatic rule's judge takes the rows of the border it found, not
    // the pixels; the other rules' judges the pixels only.
    StreamedJudge automatic(10, Automatic);
    // 40 bytes are a full row of 10 pixels at four bytes each, and more than enough for a border
    // row with one byte a pixel. The exceptions below therefore come from the wrong kind of row
    // and not from a short buffer.
    const std::vector<std::uint8_t> pixels(40, 0);
    EXPECT_THROW(automatic.AddPixelRow(pixels.data()), std::logic_error);
    StreamedJudge exactJudge(10, Exact);
    EXPECT_THROW(exactJudge.AddBorderRow(pixels.data()), std::logic_error);
}

// A count under the automatic rule read a row at a time: the rows through
// DarkLineRows, each border row to the streamed labeller and the judge as
// it is found.
CountVerdict JudgeAutomaticRowByRow(const Picture& picture, std::uint64_t& zones) {
    // Chains three streamed stages: pixels go into DarkLineRows, and its border rows go on to the
    // labeller and the judge. The zone count is handed back through the reference, since the
    // verdict is the return value.
    const std::vector<std::uint8_t> bits = picture.Bits();
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    DarkLineRows rows(picture.width, picture.height);
    StreamedLabeller labeller(picture.width);
    StreamedJudge judge(picture.width, Automatic);
    labeller.SetAreaSink([&judge](std::uint64_t area) { judge.AddZone(area); });
    // Counts the border rows already handed on and lives outside the lambda, so successive calls
    // continue where the last one stopped and no row is passed twice or skipped.
    std::int32_t passed = 0;
    const auto pass = [&] {
        // A pixel row going in need not bring a border row out, because a row's border can depend
        // on rows below it. One call may therefore pass on no rows or several.
        for (; passed < rows.GetFinishedRows(); ++passed) {
            labeller.AddStateRow(rows.GetMaskRow(passed));
            judge.AddBorderRow(rows.GetMaskRow(passed));
        }
    };
    for (std::int32_t y = 0; y < picture.height; ++y) {
        rows.AddPixelRow(bits.data() + static_cast<std::size_t>(y) * stride);
        pass();
    }
    // The last border rows are settled only once it is known that no pixel rows follow, so a
    // second pass is needed after this. Without it the labeller and the judge would miss the
    // bottom of the picture.
    rows.Finish();
    pass();
    labeller.Finish();
    zones = labeller.GetZoneCount();
    // The judge has seen border rows and no pixels, so it cannot count the dark grey ones itself.
    // The number is taken once the rows are finished, when it covers the whole picture, and must
    // be set before the verdict is made.
    judge.SetDarkPixels(rows.GetDarkGreyPixels());
    return judge.Finish();
}

TEST(CountVerdict, AutomaticCountReadRowByRowIsJudgedAsTheWholePicture) {
    const Picture exact = CrossedMap();
    Picture specks = exact;
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        // The dots surround (8, 76) and so lie in rows 75 to 77 of 0 to 79, close enough to the
        // end to try the rows settled last.
        specks.At(8 + dx, 76 + dy) = HalvoraTest::DarkGrey;  // near the bottom
    }
    std::mt19937 random(31);
    struct Case {
        const char* name;
        Picture picture;
    };
    // The plain exact map is left out on purpose: it has no dark grey pixels and would fail the
    // check below that asks for some.
    const Case cases[] = {
        {"JPEG q90", HalvoraTest::ThroughJpeg(exact, 90, JPEG_ACCURATE)},
        {"JPEG q75", HalvoraTest::ThroughJpeg(exact, 75, JPEG_ACCURATE)},
        {"dark grey dots near the bottom", specks},
        {"Voronoi through JPEG q85",
         HalvoraTest::ThroughJpeg(HalvoraTest::VoronoiPicture(random, 160, 120, 40), 85,
                                  JPEG_ACCURATE)},
        {"Voronoi through JPEG q75, fewer rows than the window",
         HalvoraTest::ThroughJpeg(HalvoraTest::VoronoiPicture(random, 90, 12, 8), 75,
                                  JPEG_ACCURATE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Judged whole = Count(c.picture, Automatic);
        std::uint64_t zones = 0;
        const CountVerdict streamed = JudgeAutomaticRowByRow(c.picture, zones);
        EXPECT_EQ(zones, whole.zones);
        EXPECT_EQ(streamed.doubts, whole.verdict.doubts);
        EXPECT_EQ(streamed.darkPixels, whole.verdict.darkPixels);
        // Guards the comparison above, which would also hold if both ways reported zero.
        EXPECT_NE(streamed.darkPixels, 0u);
        EXPECT_EQ(streamed.lineEnds, whole.verdict.lineEnds);
        EXPECT_EQ(streamed.specks, whole.verdict.specks);
        EXPECT_EQ(streamed.largestZoneShare, whole.verdict.largestZoneShare);
        EXPECT_EQ(streamed.ends, whole.verdict.ends);
    }
}

// The automatic rule's count judged from its labelling and the dark grey
// pixels it counted gets the verdict of the whole judgement of its pixels.
TEST(CountVerdict, AutomaticCountIsJudgedWithoutReadingItsPixelsAgain) {
    const Picture exact = CrossedMap();
    Picture gap = exact;
    gap.At(40, 15) = HalvoraTest::Light;
    Picture specks = exact;
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        specks.At(8 + dx, 60 + dy) = HalvoraTest::DarkGrey;
    }
    std::mt19937 random(29);
    struct Case {
        const char* name;
        Picture picture;
        bool darkGrey;  // whether the picture has dark grey pixels
    };
    const Case cases[] = {
        {"exact map", exact, false},
        {"one-pixel gap", gap, false},
        {"dark grey dots", specks, true},
        {"JPEG q90", HalvoraTest::ThroughJpeg(exact, 90, JPEG_ACCURATE), true},
        {"JPEG q75", HalvoraTest::ThroughJpeg(exact, 75, JPEG_ACCURATE), true},
        {"Voronoi through JPEG q85",
         HalvoraTest::ThroughJpeg(HalvoraTest::VoronoiPicture(random, 160, 120, 40), 85,
                                  JPEG_ACCURATE),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bits = c.picture.Bits();
        const std::size_t stride = static_cast<std::size_t>(c.picture.width) * 4;
        ZoneLabeller labeller;
        // A value the call has to overwrite. The exact map expects no dark grey pixels, so a
        // labelling that left the variable alone when it found none would keep 12345 here and fail
        // the check on c.darkGrey.
        std::uint64_t darkGrey = 12345;
        DarkLines::Label(labeller, bits.data(), c.picture.width, c.picture.height, stride,
                         &darkGrey);
        const CountVerdict whole = CountVerdict::Judge(bits.data(), stride, labeller, Automatic);
        // Takes the labelling and the number of dark grey pixels but no picture, so whatever the
        // full judgement reads from the pixels has to be covered by that number.
        const CountVerdict quick = CountVerdict::JudgeAutomatic(labeller, darkGrey);
        EXPECT_EQ(darkGrey != 0, c.darkGrey);
        EXPECT_EQ(quick.doubts, whole.doubts);
        EXPECT_EQ(quick.nearBlackPixels, whole.nearBlackPixels);
        EXPECT_EQ(quick.darkPixels, whole.darkPixels);
        EXPECT_EQ(quick.lineEnds, whole.lineEnds);
        EXPECT_EQ(quick.specks, whole.specks);
        EXPECT_EQ(quick.largestZoneShare, whole.largestZoneShare);
        EXPECT_EQ(quick.ends, whole.ends);
    }
}

// Line ends in drawings: '#' border, anything else open.
TEST(LineEnds, FindsLinesThatStopInTheOpenOnly) {
    // An end is given as x, y and whether it faces something close ahead, another end or the
    // picture's edge. The fourth number, left out when the end is the tip itself, tells how many
    // cells inside the tip it is reported.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<LineEnds::End> ends;
    };
    // In the six-cell case the line fills x = 0 to 6 and its end is expected at x = 4, so 6 - 4 =
    // 2. In the slanting case the upper part stops in row 4 and is reported in row 3, one cell
    // inside. Lines that touch the picture's edge do not end there, and short bumps and stubs on a
    // line are not ends.
    const Case cases[] = {
        {"a line from the edge stopping in the open",
         {"..........", "..........", "..........", "..........", "#####.....", "..........",
          "..........", "..........", ".........."},
         {{4, 4, false}}},
        {"a diagonal line stopping in the open",
         {"#.........", ".#........", "..#.......", "...#......", "....#.....", "..........",
          "..........", "..........", ".........."},
         {{4, 4, false}}},
        {"a one-pixel gap: two ends facing each other",
         {"..........", "..........", "..........", "..........", "####.#####", "..........",
          "..........", "..........", ".........."},
         {{3, 4, true}, {5, 4, true}}},
        {"a line closed on both edges", {".....", "#####", "....."}, {}},
        {"a bump on a line is no end",
         {"..........", "..........", "....#.....", "##########", ".........."},
         {}},
        {"a stub of three cells is no end",
         {"..........", "....#.....", "....#.....", "....#.....", "##########", ".........."},
         {}},
        {"a line three cells thick ends a cell inside its tip",
         {"..........", "..........", "..........", "..........", "#####.....", "#####.....",
          "#####.....", "..........", "..........", "..........", ".........."},
         {{3, 5, false, 1}}},
        {"a line four cells thick ends once",
         {"...........", "...........", "...........", "...........", "######.....", "######.....",
          "######.....", "######.....", "...........", "...........", "...........", "..........."},
         {{4, 5, false, 1}}},
        {"a line six cells thick ends two cells inside its tip",
         {"............", "............", "............", "............", "............",
          "#######.....", "#######.....", "#######.....", "#######.....", "#######.....",
          "#######.....", "............", "............", "............", "............",
          "............"},
         {{4, 7, false, 2}}},
        {"a two-row gap across a slanting line three cells thick",
         {"........###.", ".......###..", ".......###..", "......###...", "......###...",
          "............", "............", "....###.....", "....###.....", "...###......",
          "...###......", "..###......."},
         {{7, 3, true, 1}, {5, 8, true, 1}}},
        {"a line four cells thick narrowing to one for a stretch",
         {"....####....", "....####....", "....####....", "....####....", ".....#......",
          ".....#......", ".....#......", ".....#......", "....####....", "....####....",
          "....####....", "....####...."},
         {}},
        {"a bump on a line four cells thick is no end",
         {"............", "............", ".....##.....", "############", "############",
          "############", "############", "............"},
         {}},
        {"a lone dot is no line", {".......", ".......", "...#...", ".......", "......."}, {}},
        {"a line stopping next to the edge faces it",
         {"..#...", "..#...", "..#...", "..#...", "......"},
         {{2, 3, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = HalvoraTest::Draw(c.rows);
        const std::vector<std::uint8_t> bits = picture.Bits();
        ZoneLabeller labeller;
        // The finder works on the labelling and is not given the pixels, so the drawing has to be
        // labelled first.
        labeller.LabelPixels(bits.data(), picture.width, picture.height,
                             static_cast<std::size_t>(picture.width) * 4);
        std::vector<LineEnds::End> ends;
        const LineEnds::Found found = LineEnds::Find(labeller, &ends, 10);
        EXPECT_EQ(ends, c.ends);
        // The number found is checked apart from the list, as the two are separate results of the
        // same call.
        EXPECT_EQ(found.ends, c.ends.size());
        std::uint64_t facing = 0;
        for (const LineEnds::End& end : c.ends) {
            // The flag adds 1 for a facing end and 0 for one in the open: the one-pixel gap gives
            // 2 ends with 2 facing, the line stopping in the open 1 end with 0 facing.
            facing += end.facing;
        }
        EXPECT_EQ(found.facing, facing);
    }
}

// The automatic rule takes the darkest pixels across a blurred line and
// leaves its lighter flanks to the zones.
TEST(DarkLines, TakesTheValleyAndNotItsFlanks) {
    Picture picture;
    picture.width = 9;
    picture.height = 9;
    // Each row of the map repeats these nine values, giving two vertical lines: a blurred one with
    // its darkest pixel, 90, at x = 3 between flanks of 150, and a sharp one of 30 at x = 7.
    const std::uint8_t across[9] = {220, 215, 150, 90, 150, 210, 200, 30, 205};
    for (std::int32_t y = 0; y < 9; ++y) {
        for (std::uint8_t value : across) {
            picture.colors.push_back({value, value, value, 255});
        }
    }
    const std::vector<std::uint8_t> bits = picture.Bits();
    // The mask starts at 9, which is neither open (0) nor border (1), so a pixel the call failed
    // to write would show up in the comparison.
    std::vector<std::uint8_t> mask(81, 9);
    DarkLines::FindBorders(bits.data(), 36, 9, 9, mask.data());
    // Bytes 36 to 44 are row 4 of the 9 x 9 mask, the middle one, which keeps the expectation away
    // from the top and bottom edges.
    const std::vector<std::uint8_t> row(mask.begin() + 36, mask.begin() + 45);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 0}));

    // Without a single dark grey pixel the rule is the exact one: a light
    // grey line on white stays open.
    for (Color& c : picture.colors) {
        // Turning the 30s into exact black takes away the picture's dark grey. The 90s stay as
        // they were, yet x = 3 must now be open: whether a pixel is taken depends on the rest of
        // the picture and not just on its neighbours.
        c = c.red == 30 ? HalvoraTest::Black : c;
    }
    const std::vector<std::uint8_t> exactBits = picture.Bits();
    // The mask still holds the first result, with a 1 at x = 3. The expected 0 there shows that
    // the call clears old entries as well as setting new ones.
    DarkLines::FindBorders(exactBits.data(), 36, 9, 9, mask.data());
    EXPECT_EQ(std::vector<std::uint8_t>(mask.begin() + 36, mask.begin() + 45),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 0}));
}

// Where the automatic rule must leave a pixel to its zone, or take it: grey
// maps by hand (brightness per pixel), the pixels named by (x, y).
TEST(DarkLines, LeavesOnePixelZonesAndEdgePixelsToTheirZones) {
    struct Point {
        std::int32_t x;
        std::int32_t y;
    };
    // Only the pixels named in border and open are checked. What the rule makes of the others is
    // left free, so a change there does not fail the test.
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> rows;
        std::vector<Point> border;
        std::vector<Point> open;
    };
    const Case cases[] = {
        // A pixel between four line pixels, darkened by the compression but
        // clearly brighter than they are: a zone of one pixel, though it is
        // darker than the zones across its diagonals.
        {"one-pixel zone between lines",
         {{220, 220, 220, 220, 220},
          {220, 220, 30, 220, 220},
          {220, 30, 120, 30, 220},
          {220, 220, 30, 220, 220},
          {220, 220, 220, 220, 220}},
         {{2, 1}, {1, 2}, {3, 2}, {2, 3}},
         {{2, 2}}},
        // A zone pixel at the left edge a little darker than its zone, beside
        // a line pixel running down to a brighter zone: the line pixel is
        // taken, the edge pixel is not (beyond the edge lies its own zone,
        // not a brighter one).
        {"edge pixel beside a line",
         {{150, 150, 150, 150, 150, 150},
          {133, 150, 150, 150, 150, 150},
          {150, 85, 150, 150, 150, 150},
          {211, 211, 230, 211, 211, 211},
          {211, 211, 211, 229, 211, 211},
          {211, 211, 211, 211, 211, 20}},
         {{1, 2}, {5, 5}},
         {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        picture.height = static_cast<std::int32_t>(c.rows.size());
        // The width is taken from the first row, so the rows of a map must be equally long; a
        // shorter one would shift the pixels after it, since they are appended in one run.
        picture.width = static_cast<std::int32_t>(c.rows[0].size());
        for (const auto& row : c.rows) {
            for (std::uint8_t value : row) {
                picture.colors.push_back({value, value, value, 255});
            }
        }
        const std::vector<std::uint8_t> bits = picture.Bits();
        std::vector<std::uint8_t> mask(picture.colors.size(), 9);
        DarkLines::FindBorders(bits.data(), static_cast<std::size_t>(picture.width) * 4,
                               picture.width, picture.height, mask.data());
        const auto at = [&](Point p) {
            // The mask has one byte a pixel and no padding: in the map six pixels wide, (1, 2) is
            // entry 2 * 6 + 1 = 13.
            return mask[static_cast<std::size_t>(p.y * picture.width + p.x)];
        };
        for (Point p : c.border) {
            EXPECT_EQ(at(p), 1) << p.x << "," << p.y;
        }
        for (Point p : c.open) {
            EXPECT_EQ(at(p), 0) << p.x << "," << p.y;
        }
    }
}

}  // namespace

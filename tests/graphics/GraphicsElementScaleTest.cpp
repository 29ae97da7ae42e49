// Size changes and scaling of the raster: cropping and padding, stretching,
// nearest-pixel scaling with its hole fills, and the boxes of every failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "RasterTestSupport.h"
#include "graphics/GraphicsElement.h"
#include "support/RecordingPresenter.h"

namespace {

using Orvo::Graphics::FillPixel;
using Orvo::Graphics::GraphicsElement;
using namespace HalvoraTest;

// Named pixels, so expected pictures read as letters.
constexpr Pixel a = 0xFF0000AA, b = 0xFF0000BB, c = 0xFF0000CC, d = 0xFF0000DD;
constexpr Pixel e = 0xFF0000EE, f = 0xFF0000FF, g = 0xFF000011, h = 0xFF000022;
constexpr Pixel i = 0xFF000033, j = 0xFF000044, k = 0xFF000055, l = 0xFF000066;
// A real pixel whose four bytes equal the hole marker of the scaling.
constexpr Pixel marker = 0x01010101;
// The fill pixel stored as bytes 1, 2, 3, 4.
constexpr FillPixel fill1234{{1, 2, 3, 4}};
constexpr Pixel filled = 0x04030201;
constexpr FillPixel noFill{};

struct SizeCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::vector<Pixel> pixels;
    std::function<bool(GraphicsElement&)> edit;
    bool succeeds;
    std::int32_t newWidth;
    std::int32_t newHeight;
    std::vector<Pixel> expected;  // empty: the element has no bits afterwards
    std::vector<RecordedBox> boxes;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SizeCase& sizeCase, std::ostream* out) {
    *out << sizeCase.name;
}

class SizeChangeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeChangeTest, GivesTheExpectedPictureAndBoxes) {
    const SizeCase& t = GetParam();
    RecordingPresenter presenter;
    Picture picture(t.width, t.height, t.pixels);
    ASSERT_NE(picture.GetBits(), nullptr);

    EXPECT_EQ(t.edit(picture), t.succeeds);

    EXPECT_EQ(presenter.boxes, t.boxes);
    EXPECT_EQ(picture.GetWidth(), t.newWidth);
    EXPECT_EQ(picture.GetHeight(), t.newHeight);
    EXPECT_EQ(PixelsOf(picture), t.expected);
}

const std::vector<Pixel> twoByTwo = {a, b, c, d};

// 10 rows of ten pixels `left` followed by ten pixels `right`.
std::vector<Pixel> TwoColumnsOfTen(Pixel left, Pixel right) {
    std::vector<Pixel> rows;
    for (int y = 0; y < 10; ++y) {
        rows.insert(rows.end(), 10, left);
        rows.insert(rows.end(), 10, right);
    }
    return rows;
}
const std::vector<Pixel> threeByTwo = {a, b, c, d, e, f};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Raster, SizeChangeTest,
    testing::Values(
    // Each case: its name; the source's width, height and pixels; the edit;
    // whether it succeeds, the resulting width, height and pixels; the boxes shown.
    SizeCase{"ScaleToTheSameSizeKeepsEveryPixel",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.Scale(3, 2); },
             true, 3, 2, threeByTwo,
             {}},
    // Column 1 maps to 1.5, rounded to 2; the hole at 1 takes its left neighbour.
    SizeCase{"TwoToThreeRepeatsTheFirst",
             2, 1, {a, b},
             [](GraphicsElement& p) { return p.Scale(3, 1); },
             true, 3, 1, {a, a, b},
             {}},
    // b and c both land on column 1; c comes last.
    SizeCase{"ThreeToTwoKeepsTheLastOfEachTarget",
             3, 1, {a, b, c},
             [](GraphicsElement& p) { return p.Scale(2, 1); },
             true, 2, 1, {a, c},
             {}},
    // d maps to column 2, past the right edge: dropped.
    SizeCase{"FourToTwoDropsThePixelPastTheEdge",
             4, 1, {a, b, c, d},
             [](GraphicsElement& p) { return p.Scale(2, 1); },
             true, 2, 1, {a, c},
             {}},
    // The same column past the edge must not become the first pixel of
    // the next row: row 1 is a copy of row 0, not d, c.
    SizeCase{"APixelPastTheRightEdgeNeverWrapsIntoTheNextRow",
             4, 1, {a, b, c, d},
             [](GraphicsElement& p) { return p.Scale(2, 2); },
             true, 2, 2, {a, c, a, c},
             {}},
    SizeCase{"TwoByTwoToFourByFourMakesBlocks",
             2, 2, twoByTwo,
             [](GraphicsElement& p) { return p.Scale(4, 4); },
             true, 4, 4, {a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d},
             {}},
    SizeCase{"ShrinkingKeepsTheLastSourceRowOfEachTargetRow",
             1, 3, {a, b, c},
             [](GraphicsElement& p) { return p.Scale(1, 2); },
             true, 1, 2, {a, c},
             {}},
    // Rows 1 and 2 land on target row 1, columns 1 and 2 on column 1.
    SizeCase{"ShrinkingBothWays",
             4, 3, {a, b, c, d, e, f, g, h, i, j, k, l},
             [](GraphicsElement& p) { return p.Scale(2, 2); },
             true, 2, 2, {a, c, i, k},
             {}},
    // A real pixel equal to the marker is taken for a hole and filled.
    SizeCase{"MarkerPixelTakesItsLeftNeighbour",
             3, 1, {a, marker, c},
             [](GraphicsElement& p) { return p.Scale(6, 1); },
             true, 6, 1, {a, a, a, a, c, c},
             {}},
    SizeCase{"MarkerPixelTakesItsUpperNeighbour",
             1, 2, {a, marker},
             [](GraphicsElement& p) { return p.Scale(1, 4); },
             true, 1, 4, {a, a, a, a},
             {}},
    // The top row has nothing above it: its marker pixel stays as it is.
    SizeCase{"MarkerPixelInTheTopRowStays",
             1, 2, {marker, b},
             [](GraphicsElement& p) { return p.Scale(1, 4); },
             true, 1, 4, {marker, marker, b, b},
             {}},
    // Shrinking runs no fill: the marker pixel stays.
    SizeCase{"MarkerPixelStaysWhenShrinking",
             3, 1, {a, b, marker},
             [](GraphicsElement& p) { return p.Scale(2, 1); },
             true, 2, 1, {a, marker},
             {}},
    SizeCase{"ScaleToRectUsesTheRectanglesSize",
             2, 1, {a, b},
             [](GraphicsElement& p) { return p.ScaleToRect(10, 10, 30, 20); },
             true, 20, 10, TwoColumnsOfTen(a, b),
             {}},
    SizeCase{"WiderPadsEachRowWithTheFillPixel",
             2, 2, twoByTwo,
             [](GraphicsElement& p) { return p.SetWidth(4, fill1234, false); },
             true, 4, 2, {a, b, filled, filled, c, d, filled, filled},
             {}},
    SizeCase{"NarrowerCropsEachRowAtTheRight",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.SetWidth(1, fill1234, false); },
             true, 1, 2, {a, d},
             {}},
    SizeCase{"TallerAddsFillRowsAtTheBottom",
             2, 2, twoByTwo,
             [](GraphicsElement& p) { return p.SetHeight(3, fill1234, false); },
             true, 2, 3, {a, b, c, d, filled, filled},
             {}},
    SizeCase{"LowerKeepsTheTopRows",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.SetHeight(1, fill1234, false); },
             true, 3, 1, {a, b, c},
             {}},
    SizeCase{"StretchingTheWidthScales",
             2, 1, {a, b},
             [](GraphicsElement& p) { return p.SetWidth(4, fill1234, true); },
             true, 4, 1, {a, a, b, b},
             {}},
    SizeCase{"StretchingTheHeightScales",
             1, 2, {a, b},
             [](GraphicsElement& p) { return p.SetHeight(4, fill1234, true); },
             true, 1, 4, {a, a, b, b},
             {}},
    SizeCase{"ZeroWidthLeavesTheElementEmpty",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.SetWidth(0, noFill, false); },
             false, 0, 0, {},
             {NoSizeBox()}},
    SizeCase{"ZeroHeightLeavesTheElementEmpty",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.SetHeight(0, noFill, false); },
             false, 0, 0, {},
             {NoSizeBox()}},
    SizeCase{"ScaleToZeroLeavesTheElementEmpty",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.Scale(0, 3); },
             false, 0, 0, {},
             {NoSizeBox()}},
    SizeCase{"NegativeWidthIsAnAllocationFailure",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.SetWidth(-5, noFill, false); },
             false, 3, 2, threeByTwo,
             {AllocationBox(CaptionEditBits)}},
    SizeCase{"NegativeHeightIsAnAllocationFailure",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.SetHeight(-5, noFill, false); },
             false, 3, 2, threeByTwo,
             {AllocationBox(CaptionEditRaster)}},
    SizeCase{"NegativeStretchIsAnAllocationFailureOfTheScaling",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.SetHeight(-5, noFill, true); },
             false, 3, 2, threeByTwo,
             {AllocationBox(CaptionEditBits)}},
    // 65536 x 65536 x 4 wraps to 0 in 32 bits; it must fail, not become a
    // tiny buffer.
    SizeCase{"ScaleBeyond32BitsIsAnAllocationFailure",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.Scale(65536, 65536); },
             false, 3, 2, threeByTwo,
             {AllocationBox(CaptionEditBits)}},
    SizeCase{"WidthBeyond32BitsIsAnAllocationFailure",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.SetWidth(1 << 30, noFill, false); },
             false, 3, 2, threeByTwo,
             {AllocationBox(CaptionEditBits)}},
    SizeCase{"RectangleWiderThan32BitsIsAnAllocationFailure",
             3, 2, threeByTwo,
             [](GraphicsElement& p) { return p.ScaleToRect(-2147483647, 0, 2147483647, 1); },
             false, 3, 2, threeByTwo,
             {AllocationBox(CaptionEditBits)}}),
    [](const testing::TestParamInfo<SizeCase>& testCase) {
        return std::string(testCase.param.name);
    });
// clang-format on

class SizeChangeWithoutPixelsTest : public testing::Test {
protected:
    RecordingPresenter presenter;
};

TEST_F(SizeChangeWithoutPixelsTest, SetWidthAndHeightOnlyRecordTheValue) {
    GraphicsElement element(u"Bitsiz");
    EXPECT_TRUE(element.SetWidth(12, fill1234, false));
    EXPECT_TRUE(element.SetHeight(-3, fill1234, true));
    EXPECT_EQ(element.GetWidth(), 12);
    EXPECT_EQ(element.GetHeight(), -3);
    EXPECT_EQ(element.GetBits(), nullptr);
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(SizeChangeWithoutPixelsTest, ScaleRefusesAnElementWithoutPixels) {
    GraphicsElement empty(u"Boş");
    GraphicsElement sized(u"Bitsiz", nullptr, 4, 3);

    EXPECT_FALSE(empty.Scale(4, 4));
    EXPECT_FALSE(sized.Scale(8, 6));
    EXPECT_FALSE(sized.ScaleToRect(0, 0, 2, 2));

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>(3, NoBitsBox(CaptionEditBits)));
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(sized.GetWidth(), 4);
    EXPECT_EQ(sized.GetHeight(), 3);
    EXPECT_EQ(sized.GetBits(), nullptr);
}

TEST_F(SizeChangeWithoutPixelsTest, ARefusedResultReachesTheDerivedClear) {
    CountingElement element(u"Sayan", BufferOf({a, b}).data(), 2, 1);
    EXPECT_FALSE(element.Scale(2, 0));
    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{NoSizeBox()});
    // Once by SetBits, once by the edit itself.
    EXPECT_EQ(element.clearCalls, 2);
    EXPECT_EQ(element.GetBits(), nullptr);
}

// The forward mapping written the plain way, one source pixel at a time with
// the standard library's rounding, to compare with on random sizes.
std::vector<Pixel> PlainScale(const std::vector<Pixel>& source, int sw, int sh, int nw, int nh) {
    std::vector<Pixel> target(static_cast<std::size_t>(nw) * nh, marker);
    const float fx = static_cast<float>(nw) / static_cast<float>(sw);
    const float fy = static_cast<float>(nh) / static_cast<float>(sh);
    for (int n = 0; n < sw * sh; ++n) {
        const long tx = std::lround(fx * static_cast<float>(n % sw));
        const long ty = std::lround(fy * static_cast<float>(n / sw));
        if (tx < nw && ty < nh) {
            target[ty * nw + tx] = source[n];
        }
    }
    if (nw > sw) {
        for (int y = 0; y < nh; ++y) {
            for (int x = 1; x < nw; ++x) {
                if (target[y * nw + x] == marker) {
                    target[y * nw + x] = target[y * nw + x - 1];
                }
            }
        }
    }
    if (nh > sh) {
        for (int y = 1; y < nh; ++y) {
            for (int x = 0; x < nw; ++x) {
                if (target[y * nw + x] == marker) {
                    target[y * nw + x] = target[(y - 1) * nw + x];
                }
            }
        }
    }
    return target;
}

TEST(ScaleAgainstPlainMapping, RandomSizesGiveTheSamePicture) {
    RecordingPresenter presenter;
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> size(1, 40);
    for (int round = 0; round < 300; ++round) {
        const int sw = size(random), sh = size(random), nw = size(random), nh = size(random);
        std::vector<Pixel> pixels(static_cast<std::size_t>(sw) * sh);
        for (Pixel& p : pixels) {
            // A few marker pixels among ordinary ones.
            p = random() % 16 == 0 ? marker : static_cast<Pixel>(random());
        }
        Picture picture(sw, sh, pixels);
        ASSERT_TRUE(picture.Scale(nw, nh));
        ASSERT_EQ(PixelsOf(picture), PlainScale(pixels, sw, sh, nw, nh))
            << sw << "x" << sh << " -> " << nw << "x" << nh;
    }
    EXPECT_TRUE(presenter.boxes.empty());
}

}  // namespace

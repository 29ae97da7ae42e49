// Rotation and mirroring of the raster: exact quarter turns, the forward
// mapping with its gap fill for other angles, flips, and the failure boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "RasterTestSupport.h"
#include "graphics/GraphicsElement.h"
#include "support/RecordingPresenter.h"

namespace {

using Orvo::Graphics::GraphicsElement;
using namespace HalvoraTest;

constexpr Pixel a = 0xFF0000AA, b = 0xFF0000BB, c = 0xFF0000CC;
constexpr Pixel d = 0xFF0000DD, e = 0xFF0000EE, f = 0xFF0000FF;

// a b c
// d e f
const std::vector<Pixel> threeByTwo = {a, b, c, d, e, f};

struct TurnCase {
    float angle;
    std::int32_t newWidth;
    std::int32_t newHeight;
    std::vector<Pixel> expected;
};

class QuarterTurnTest : public testing::TestWithParam<TurnCase> {};

// Multiples of 90 degrees are exact: every pixel kept, W x H becoming H x W
// at an odd number of quarters; a positive angle turns counter-clockwise.
TEST_P(QuarterTurnTest, MovesEveryPixelWithoutLoss) {
    const TurnCase& t = GetParam();
    RecordingPresenter presenter;
    Picture picture(3, 2, threeByTwo);

    ASSERT_TRUE(picture.Rotate(t.angle));

    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_EQ(picture.GetWidth(), t.newWidth);
    EXPECT_EQ(picture.GetHeight(), t.newHeight);
    EXPECT_EQ(PixelsOf(picture), t.expected);
}

const std::vector<Pixel> counterClockwise = {c, f,   // the right column on top
                                             b, e,   //
                                             a, d};  // the left column at the bottom
const std::vector<Pixel> clockwise = {d, a,          // the bottom row on the left
                                      e, b,          //
                                      f, c};
const std::vector<Pixel> halfTurn = {f, e, d, c, b, a};

INSTANTIATE_TEST_SUITE_P(
    Raster, QuarterTurnTest,
    testing::Values(TurnCase{0.0f, 3, 2, threeByTwo}, TurnCase{-0.0f, 3, 2, threeByTwo},
                    TurnCase{360.0f, 3, 2, threeByTwo}, TurnCase{90.0f, 2, 3, counterClockwise},
                    TurnCase{-270.0f, 2, 3, counterClockwise},
                    TurnCase{450.0f, 2, 3, counterClockwise}, TurnCase{180.0f, 3, 2, halfTurn},
                    TurnCase{-180.0f, 3, 2, halfTurn}, TurnCase{270.0f, 2, 3, clockwise},
                    TurnCase{-90.0f, 2, 3, clockwise}));

TEST(RotateTest, FourQuarterTurnsRestoreThePicture) {
    RecordingPresenter presenter;
    std::vector<Pixel> pixels;
    for (Pixel p = 1; p <= 5 * 4; ++p) {
        pixels.push_back(p * 0x01020304u);
    }
    Picture picture(5, 4, pixels);
    for (int turn = 0; turn < 4; ++turn) {
        ASSERT_TRUE(picture.Rotate(90.0f));
    }
    EXPECT_EQ(picture.GetWidth(), 5);
    EXPECT_EQ(PixelsOf(picture), pixels);
    EXPECT_TRUE(presenter.boxes.empty());
}

// A 4 x 4 picture of distinct opaque pixels (0xFF0000nn, nn = 0x10 .. 0x100)
// turned by 45 degrees: the bounding box is 6 x 6. Worked out apart from the
// raster code, one single-precision step at a time, from the mapping
// X = c*u - s*v + 1, Y = s*u + c*v; the gaps between mapped pixels in
// a row take the mean of their neighbours (a gap next to the background gets
// half of its one opaque neighbour: alpha 0x7F), while the first column and
// the ends of the last column keep zeros.
TEST(RotateTest, FortyFiveDegreesFillsInteriorGapsAndKeepsTheOuterColumns) {
    RecordingPresenter presenter;
    std::vector<Pixel> pixels;
    for (Pixel i = 1; i <= 16; ++i) {
        pixels.push_back(0xFF000000u | (0x10u * i));
    }
    Picture picture(4, 4, pixels);

    ASSERT_TRUE(picture.Rotate(45.0f));

    EXPECT_TRUE(presenter.boxes.empty());
    ASSERT_EQ(picture.GetWidth(), 6);
    ASSERT_EQ(picture.GetHeight(), 6);
    const std::vector<Pixel> expected = {
        0, 0,          0,          0,          0,          0,           //
        0, 0,          0x7F000020, 0xFF000040, 0x7F000020, 0,           //
        0, 0x7F000010, 0xFF000020, 0xFF000070, 0xFF000080, 0xFF0000C0,  //
        0, 0xFF000010, 0xFF000038, 0xFF000060, 0xFF0000B0, 0xFF000100,  //
        0, 0x7F000028, 0xFF000050, 0xFF0000A0, 0xFF0000E0, 0xFF0000F0,  //
        0, 0,          0x7F000068, 0xFF0000D0, 0x7F000068, 0,
    };
    EXPECT_EQ(PixelsOf(picture), expected);
}

// A small angle maps each pixel one column to the right (the mapping's x
// translation of 1). The right column then falls past the edge: it is dropped,
// and never lands in column 0 of the row below.
TEST(RotateTest, APixelPastTheRightEdgeNeverWrapsIntoTheNextRow) {
    RecordingPresenter presenter;
    for (float angle : {0.5f, 1.0f, -1.0f}) {
        Picture picture(3, 2, threeByTwo);
        ASSERT_TRUE(picture.Rotate(angle)) << angle;
        EXPECT_EQ(picture.GetWidth(), 3);
        EXPECT_EQ(picture.GetHeight(), 2);
        EXPECT_EQ(PixelsOf(picture), (std::vector<Pixel>{0, a, b, 0, d, e})) << angle;
    }
    EXPECT_TRUE(presenter.boxes.empty());
}

class RotateFailureTest : public testing::Test {
protected:
    RecordingPresenter presenter;
};

TEST_F(RotateFailureTest, AnEmptyElementIsAnAllocationFailure) {
    GraphicsElement empty(u"Boş");
    EXPECT_FALSE(empty.Rotate(0.0f));
    EXPECT_FALSE(empty.Rotate(45.0f));
    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>(2, AllocationBox(CaptionEditBits)));
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetBits(), nullptr);
}

TEST_F(RotateFailureTest, AnElementWithoutBitsIsRefusedAndKeepsItsSize) {
    GraphicsElement sized(u"Bitsiz", nullptr, 3, 2);
    EXPECT_FALSE(sized.Rotate(90.0f));
    EXPECT_FALSE(sized.Rotate(30.0f));
    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>(2, NoBitsBox(CaptionEditBits)));
    EXPECT_EQ(sized.GetWidth(), 3);
    EXPECT_EQ(sized.GetHeight(), 2);
    EXPECT_EQ(sized.GetBits(), nullptr);
}

// An angle that is no number, or one whose radians overflow a float, has no
// rotation to make: a Turkish box under the edit's caption, pixels unchanged.
TEST_F(RotateFailureTest, AnAngleWithNoRotationToMakeChangesNothing) {
    const std::u16string notFinite = u"Döndürme açısı geçerli bir sayı değil!";
    const std::u16string tooLarge = u"Döndürme açısı çok büyük!";
    const struct {
        float angle;
        const std::u16string& text;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), notFinite},
        {std::numeric_limits<float>::infinity(), notFinite},
        {-std::numeric_limits<float>::infinity(), notFinite},
        {3.0e38f, tooLarge},
        {-2.0e38f, tooLarge},
    };
    Picture picture(3, 2, threeByTwo);
    std::vector<RecordedBox> expected;
    for (const auto& angleCase : cases) {
        EXPECT_FALSE(picture.Rotate(angleCase.angle)) << angleCase.angle;
        expected.push_back({angleCase.text, std::u16string(CaptionEditBits), ErrorBoxFlags});
    }
    EXPECT_EQ(presenter.boxes, expected);
    EXPECT_EQ(PixelsOf(picture), threeByTwo);
}

struct FlipShape {
    std::int32_t width;
    std::int32_t height;
};

class FlipTwiceTest : public testing::TestWithParam<FlipShape> {};

TEST_P(FlipTwiceTest, EachFlipTwiceRestoresThePixels) {
    const FlipShape& shape = GetParam();
    RecordingPresenter presenter;
    std::vector<Pixel> pixels;
    for (Pixel i = 0; i < static_cast<Pixel>(shape.width * shape.height); ++i) {
        pixels.push_back(0x11000000u + i * 0x00010203u);
    }
    Picture picture(shape.width, shape.height, pixels);

    ASSERT_TRUE(picture.FlipVertical());
    ASSERT_TRUE(picture.FlipVertical());
    EXPECT_EQ(PixelsOf(picture), pixels);
    ASSERT_TRUE(picture.FlipHorizontal());
    ASSERT_TRUE(picture.FlipHorizontal());
    EXPECT_EQ(PixelsOf(picture), pixels);
    EXPECT_EQ(picture.GetWidth(), shape.width);
    EXPECT_EQ(picture.GetHeight(), shape.height);
    EXPECT_TRUE(presenter.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Raster, FlipTwiceTest,
                         testing::Values(FlipShape{1, 1}, FlipShape{3, 2}, FlipShape{2, 3},
                                         FlipShape{5, 1}, FlipShape{1, 5}, FlipShape{4, 4}));

TEST(FlipTest, MirrorsRowsAndColumns) {
    RecordingPresenter presenter;
    Picture vertical(3, 2, threeByTwo);
    ASSERT_TRUE(vertical.FlipVertical());
    EXPECT_EQ(PixelsOf(vertical), (std::vector<Pixel>{d, e, f, a, b, c}));

    Picture horizontal(3, 2, threeByTwo);
    ASSERT_TRUE(horizontal.FlipHorizontal());
    EXPECT_EQ(PixelsOf(horizontal), (std::vector<Pixel>{c, b, a, f, e, d}));

    // The middle row or column of an odd size stays; one row or one column
    // mirrored along itself is unchanged.
    Picture oddRows(1, 3, {a, b, c});
    ASSERT_TRUE(oddRows.FlipVertical());
    EXPECT_EQ(PixelsOf(oddRows), (std::vector<Pixel>{c, b, a}));
    ASSERT_TRUE(oddRows.FlipHorizontal());
    EXPECT_EQ(PixelsOf(oddRows), (std::vector<Pixel>{c, b, a}));
    Picture oneRow(3, 1, {a, b, c});
    ASSERT_TRUE(oneRow.FlipVertical());
    EXPECT_EQ(PixelsOf(oneRow), (std::vector<Pixel>{a, b, c}));
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST(FlipTest, AnElementWithoutPixelsIsRefused) {
    RecordingPresenter presenter;
    GraphicsElement empty(u"Boş");
    EXPECT_FALSE(empty.FlipVertical());
    EXPECT_FALSE(empty.FlipHorizontal());
    GraphicsElement sized(u"Bitsiz", nullptr, 2, 2);
    EXPECT_FALSE(sized.FlipVertical());
    EXPECT_FALSE(sized.FlipHorizontal());

    const RecordedBox allocation = AllocationBox(CaptionEditBits);
    const RecordedBox noBits = NoBitsBox(CaptionEditBits);
    EXPECT_EQ(presenter.boxes, (std::vector<RecordedBox>{allocation, allocation, noBits, noBits}));
    EXPECT_EQ(sized.GetWidth(), 2);
    EXPECT_EQ(sized.GetBits(), nullptr);
}

}  // namespace

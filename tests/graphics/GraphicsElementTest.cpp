// The raster's buffer ownership, copying, comparison and pixel access, with
// every refusal and the box it shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "RasterTestSupport.h"
#include "graphics/Color.h"
#include "graphics/GraphicsElement.h"
#include "support/RecordingPresenter.h"

namespace {

using Orvo::Graphics::Color;
using Orvo::Graphics::GraphicsElement;
using namespace HalvoraTest;

// Exercises a raster element from construction to pixel access: it fills elements from known
// bytes, calls one operation, then checks the returned value, the name, size and buffer, and the
// message boxes shown. Boxes are collected by a recording presenter, so an empty list shows that
// an operation stayed silent and an exact list fixes the number, order and wording. Refused
// buffers run from a table with a presenter of their own, while the other tests share a fixture
// with a presenter and six sample pixels. Two states recur and must be kept apart: an empty
// element (no buffer, size 0 x 0) and one that has a size but no buffer.
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

class GraphicsElementTest : public testing::Test {
protected:
    RecordingPresenter presenter;
    // The low byte of a Pixel is stored first, so these six values lay down the bytes 0x01 to 0x18
    // in order. No two bytes are alike, so a shifted or swapped byte changes the comparison.
    const std::vector<Pixel> sixPixels = {0x04030201, 0x08070605, 0x0C0B0A09,
                                          0x100F0E0D, 0x14131211, 0x18171615};
};

TEST_F(GraphicsElementTest, SetBitsKeepsItsOwnCopyOfTheSource) {
    std::vector<std::uint8_t> source = BufferOf(sixPixels);
    GraphicsElement element(u"Kopya");

    ASSERT_TRUE(element.SetBits(source.data(), 3, 2));
    EXPECT_EQ(element.GetWidth(), 3);
    EXPECT_EQ(element.GetHeight(), 2);
    EXPECT_NE(element.GetBits(), source.data());
    // The first byte was 0x01. If the element still read the caller's memory, its first pixel
    // would now be 0x040302EE.
    source[0] = 0xEE;
    EXPECT_EQ(PixelsOf(element), sixPixels);
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(GraphicsElementTest, SetBitsAcceptsTheElementsOwnBuffer) {
    Picture picture(3, 2, sixPixels);
    // The source here is the very buffer being replaced, so it has to stay alive until its bytes
    // are copied; releasing it first would mean reading freed memory.
    ASSERT_TRUE(picture.SetBits(picture.GetBits(), 3, 2));
    EXPECT_EQ(PixelsOf(picture), sixPixels);
    EXPECT_TRUE(presenter.boxes.empty());
}

// Every source SetBits refuses: one box, false, and the element ends empty
// through its own (possibly overridden) Clear.
struct RefusedBits {
    const char* name;
    bool nullSource;
    std::int32_t width;
    std::int32_t height;
    RecordedBox box;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusedBits& c, std::ostream* out) {
    *out << c.name;
}

class SetBitsRefusalTest : public testing::TestWithParam<RefusedBits> {};

TEST_P(SetBitsRefusalTest, ShowsOneBoxAndLeavesTheElementEmpty) {
    const RefusedBits& c = GetParam();
    // Declared before the element so that it already exists when the constructor runs and outlives
    // the element.
    RecordingPresenter presenter;
    const std::vector<std::uint8_t> source = BufferOf({0x11223344, 0x55667788});
    CountingElement element(u"Hedef", source.data(), 2, 1);
    // Without a buffer to begin with, the null check after the refusal would pass without proving
    // that anything was dropped.
    ASSERT_NE(element.GetBits(), nullptr);

    // The source holds only two pixels (8 bytes), so the oversized cases must be refused before
    // any of it is read.
    EXPECT_FALSE(element.SetBits(c.nullSource ? nullptr : source.data(), c.width, c.height));

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{c.box});
    EXPECT_EQ(element.GetBits(), nullptr);
    EXPECT_EQ(element.GetWidth(), 0);
    EXPECT_EQ(element.GetHeight(), 0);
    EXPECT_EQ(element.GetName(), u"Hedef");
    // The counter is not reset after construction, so one call is the total for construction and
    // refusal together.
    EXPECT_EQ(element.clearCalls, 1);
}

// A null source is judged before the size, as NullSourceAndZeroSize expects the box for missing
// bits. Negative sizes get the allocation box, not the size box; -2 x -1 has the harmless product
// 2, so each dimension needs its own check. 23171 x 23171 x 4 is 2147580964, just above the signed
// 32-bit maximum of 2147483647. The largest dimensions give a byte count that fits unsigned 64-bit
// arithmetic but overflows signed.
INSTANTIATE_TEST_SUITE_P(
    Raster, SetBitsRefusalTest,
    testing::Values(
        RefusedBits{"NullSource", true, 2, 1, NoBitsBox()},
        RefusedBits{"NullSourceAndZeroSize", true, 0, 0, NoBitsBox()},
        RefusedBits{"ZeroWidth", false, 0, 1, NoSizeBox()},
        RefusedBits{"ZeroHeight", false, 2, 0, NoSizeBox()},
        RefusedBits{"NegativeWidth", false, -2, 1, AllocationBox(CaptionCreateBits)},
        RefusedBits{"BothNegative", false, -2, -1, AllocationBox(CaptionCreateBits)},
        // 65536 x 65536 x 4 is 0 in 32-bit arithmetic: it must not become a small buffer.
        RefusedBits{"ProductWrapsToZeroIn32Bits", false, 65536, 65536,
                    AllocationBox(CaptionCreateBits)},
        RefusedBits{"ByteCountJustOver32Bits", false, 23171, 23171,
                    AllocationBox(CaptionCreateBits)},
        RefusedBits{"LargestDimensions", false, Int32Max, Int32Max,
                    AllocationBox(CaptionCreateBits)}),
    [](const testing::TestParamInfo<RefusedBits>& testCase) {
        return std::string(testCase.param.name);
    });

// A null source is accepted here, unlike in SetBits, so a nonzero width or height does not promise
// a buffer; GetBits has to be checked as well.
TEST_F(GraphicsElementTest, SecondConstructorWithoutSourceKeepsTheSizeAndShowsNothing) {
    GraphicsElement element(u"Boş", nullptr, 7, 5);
    EXPECT_EQ(element.GetWidth(), 7);
    EXPECT_EQ(element.GetHeight(), 5);
    EXPECT_EQ(element.GetBits(), nullptr);
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(GraphicsElementTest, SecondConstructorWithARefusedSizeEndsEmpty) {
    const std::vector<std::uint8_t> source = BufferOf(sixPixels);
    // With a source present the size is checked as in SetBits, and the height of 2 is not kept
    // either.
    GraphicsElement element(u"Boş", source.data(), 0, 2);
    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{NoSizeBox()});
    EXPECT_EQ(element.GetWidth(), 0);
    EXPECT_EQ(element.GetHeight(), 0);
    EXPECT_EQ(element.GetBits(), nullptr);
}

TEST_F(GraphicsElementTest, AssignmentCopiesNameSizeAndPixels) {
    Picture source(3, 2, sixPixels);
    source.SetName(u"Kaynak");
    Picture target(1, 1, {0xFFFFFFFF});

    target = source;

    EXPECT_EQ(target.GetName(), u"Kaynak");
    EXPECT_EQ(target.GetWidth(), 3);
    EXPECT_EQ(target.GetHeight(), 2);
    EXPECT_NE(target.GetBits(), source.GetBits());
    EXPECT_EQ(PixelsOf(target), sixPixels);
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(GraphicsElementTest, AssignmentFromAnElementWithoutBitsCopiesTheNameAndEndsEmpty) {
    GraphicsElement source(u"Bitsiz", nullptr, 4, 4);
    // The temporary buffer lives until the end of this statement, long enough for the constructor
    // to copy from it.
    CountingElement target(u"Hedef", BufferOf(sixPixels).data(), 3, 2);

    target = source;

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{NoBitsBox()});
    EXPECT_EQ(target.GetName(), u"Bitsiz");
    EXPECT_EQ(target.GetBits(), nullptr);
    EXPECT_EQ(target.GetWidth(), 0);
    EXPECT_EQ(target.GetHeight(), 0);
    // Only a minimum is fixed here, so assignment may clear the target more than once.
    EXPECT_GE(target.clearCalls, 1);
}

TEST_F(GraphicsElementTest, SelfAssignmentChangesNothing) {
    Picture picture(3, 2, sixPixels);
    const std::uint8_t* before = picture.GetBits();
    GraphicsElement& alias = picture;
    picture = alias;
    // The same address shows that the buffer was neither released nor allocated again.
    EXPECT_EQ(picture.GetBits(), before);
    EXPECT_EQ(PixelsOf(picture), sixPixels);
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(GraphicsElementTest, ComparisonIgnoresNamesAndSeesEveryByte) {
    Picture first(3, 2, sixPixels);
    Picture second(3, 2, sixPixels);
    second.SetName(u"Başka");
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first != second);

    // One byte changed anywhere, alpha included, makes them unequal.
    for (int byte = 0; byte < 3 * 2 * 4; ++byte) {
        // Flipping the top bit turns 0x01 into 0x81, and the same XOR at the end of the pass
        // restores it, so exactly one byte differs at a time.
        second.GetBits()[byte] ^= 0x80;
        EXPECT_FALSE(first == second) << "byte " << byte;
        EXPECT_TRUE(first != second) << "byte " << byte;
        second.GetBits()[byte] ^= 0x80;
    }
    EXPECT_TRUE(first == second);
}

TEST_F(GraphicsElementTest, ComparisonOfSizesAndMissingBuffers) {
    GraphicsElement emptyA(u"a");
    GraphicsElement emptyB(u"b");
    EXPECT_TRUE(emptyA == emptyB);

    Picture wide(3, 2, sixPixels);
    Picture tall(2, 3, sixPixels);
    // Both pictures hold the same 24 bytes, so only the dimensions can tell them apart.
    EXPECT_FALSE(wide == tall);

    // A missing buffer holds no pixels: equal to another missing one of the
    // same size, never to real pixels, and never read.
    GraphicsElement sizedA(u"a", nullptr, 3, 2);
    GraphicsElement sizedB(u"b", nullptr, 3, 2);
    EXPECT_TRUE(sizedA == sizedB);
    EXPECT_FALSE(sizedA == wide);
    EXPECT_FALSE(wide == sizedA);
    EXPECT_TRUE(wide != sizedA);

    GraphicsElement zeroWide(u"a", nullptr, 0, 5);
    GraphicsElement zeroWideToo(u"b", nullptr, 0, 5);
    EXPECT_TRUE(zeroWide == zeroWideToo);
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(GraphicsElementTest, ClearKeepsTheNameAndMayBeRepeated) {
    Picture picture(3, 2, sixPixels);
    picture.SetName(u"Kalır");
    picture.Clear();
    EXPECT_EQ(picture.GetName(), u"Kalır");
    EXPECT_EQ(picture.GetBits(), nullptr);
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetHeight(), 0);
    // The second call meets a buffer that is already null.
    picture.Clear();
    EXPECT_EQ(picture.GetBits(), nullptr);
    picture.SetName(picture.GetName());
    EXPECT_EQ(picture.GetName(), u"Kalır");
}

TEST_F(GraphicsElementTest, PixelRoundTripSwapsRedAndBlueInStorage) {
    Picture picture(3, 2, sixPixels);
    const Color written{10, 20, 30, 40};

    ASSERT_TRUE(picture.SetPixel(2, 1, written));
    Color read;
    ASSERT_TRUE(picture.GetPixel(2, 1, read));

    EXPECT_EQ(read, written);
    // Row 1, column 2 of a picture 3 wide is pixel 5, which starts at byte 20.
    const std::uint8_t* stored = picture.GetBits() + (1 * 3 + 2) * 4;
    EXPECT_EQ(stored[0], 30);
    EXPECT_EQ(stored[1], 20);
    EXPECT_EQ(stored[2], 10);
    EXPECT_EQ(stored[3], 40);
    // The other pixels are untouched.
    std::vector<Pixel> expected = sixPixels;
    // From the high byte down this is alpha 40, red 10, green 20, blue 30.
    expected[5] = 0x280A141E;
    EXPECT_EQ(PixelsOf(picture), expected);
    EXPECT_TRUE(presenter.boxes.empty());
}

// A round trip alone would also pass if reading and writing shared the same wrong byte order. Here
// the bytes come from the sample: 0x04030201 must read as red 3, green 2, blue 1, alpha 4.
TEST_F(GraphicsElementTest, GetPixelReadsStoredBytesAsRedGreenBlueAlpha) {
    Picture picture(3, 2, sixPixels);
    Color corner;
    ASSERT_TRUE(picture.GetPixel(0, 0, corner));
    EXPECT_EQ(corner, (Color{0x03, 0x02, 0x01, 0x04}));
    ASSERT_TRUE(picture.GetPixel(2, 1, corner));
    EXPECT_EQ(corner, (Color{0x17, 0x16, 0x15, 0x18}));
    EXPECT_TRUE(presenter.boxes.empty());
}

struct RefusedCoordinate {
    std::int32_t x;
    std::int32_t y;
};

// Refused coordinates: on a filled 3 x 2 element, on an empty one and on one
// sized without bits. Each call shows its own message and caption, answers
// false and changes neither the caller's record nor the pixels.
TEST_F(GraphicsElementTest, PixelAccessRefusesCoordinatesOutsideThePicture) {
    Picture filled(3, 2, sixPixels);
    GraphicsElement empty(u"Boş");
    GraphicsElement sizedWithoutBits(u"Bitsiz", nullptr, 3, 2);
    // For the 3 x 2 picture, x = 3 and y = 2 are the first values past the edge, and -Int32Max - 1
    // is the smallest 32-bit integer. The coordinates for the element without bits lie inside its
    // size, so a range check alone would let them through to a null buffer.
    const std::vector<std::pair<GraphicsElement*, std::vector<RefusedCoordinate>>> cases = {
        {&filled, {{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {Int32Max, 0}, {0, -Int32Max - 1}}},
        {&empty, {{0, 0}, {1, 1}}},
        {&sizedWithoutBits, {{0, 0}, {2, 1}}},
    };
    // The two messages are spelled differently (elenmanı here, elemanı for SetPixel) and are
    // compared exactly, so they cannot share one constant.
    const RecordedBox getBox{u"Grafik elenmanı koordinat bilgisi hatalı!", CaptionGetPixel,
                             ErrorBoxFlags};
    const RecordedBox setBox{u"Grafik elemanı koordinat bilgisi hatalı!", CaptionSetPixel,
                             ErrorBoxFlags};

    for (const auto& [element, coordinates] : cases) {
        for (const RefusedCoordinate& at : coordinates) {
            // Emptied for each coordinate, so that the list holds just the pair of boxes from this
            // pass, GetPixel's first.
            presenter.boxes.clear();
            Color record{1, 2, 3, 4};
            EXPECT_FALSE(element->GetPixel(at.x, at.y, record)) << at.x << "," << at.y;
            EXPECT_EQ(record, (Color{1, 2, 3, 4}));
            EXPECT_FALSE(element->SetPixel(at.x, at.y, Color{9, 9, 9, 9}));
            EXPECT_EQ(presenter.boxes, (std::vector<RecordedBox>{getBox, setBox}))
                << at.x << "," << at.y;
        }
    }
    // Checked after the loop, so a stray write of the 9, 9, 9, 9 colour by any refused call would
    // show.
    EXPECT_EQ(PixelsOf(filled), sixPixels);
    EXPECT_EQ(sizedWithoutBits.GetWidth(), 3);
    EXPECT_EQ(sizedWithoutBits.GetBits(), nullptr);
}

TEST_F(GraphicsElementTest, PixelAccessAcceptsBothCorners) {
    Picture picture(3, 2, sixPixels);
    Color color;
    EXPECT_TRUE(picture.GetPixel(0, 0, color));
    EXPECT_TRUE(picture.GetPixel(2, 1, color));
    EXPECT_TRUE(picture.SetPixel(0, 0, color));
    EXPECT_TRUE(picture.SetPixel(2, 1, color));
    Picture single(1, 1, {0x01020304});
    EXPECT_TRUE(single.GetPixel(0, 0, color));
    // In 0x01020304 the high byte is alpha and the low byte blue, hence red 2, green 3, blue 4,
    // alpha 1.
    EXPECT_EQ(color, (Color{0x02, 0x03, 0x04, 0x01}));
    EXPECT_TRUE(presenter.boxes.empty());
}

}  // namespace

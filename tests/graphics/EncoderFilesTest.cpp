// Pictures written by another encoder (tests/data/encoders, see its README):
// each loads, whole, with black exactly on its borders, and with its zones'
// colours where the format keeps them. Nothing valid is refused.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using Orvo::Graphics::Image;
namespace fs = std::filesystem;

// The size every listed file must have: 4 zones across and 3 down, each 10 pixels square.
constexpr int Width = 40;
constexpr int Height = 30;

// Black lines run along x = 0, 10, 20, 30 and y = 0, 10, 20; the last column (39) and last row
// (29) belong to zones.
bool IsBorder(int x, int y) {
    return x % 10 == 0 || y % 10 == 0;
}

// The zone colour the files were made with: red, green, blue.
std::array<int, 3> ZoneColour(int x, int y) {
    // Zones count row by row, four to a row: x = 25, y = 12 gives 2 + 4 * 1 = 6, whose colour is
    // 82, 110, 234.
    const int zone = x / 10 + 4 * (y / 10);
    // A remainder of 0 becomes 1, so no zone colour can be mistaken for a black border.
    auto channel = [](int value) { return value % 256 != 0 ? value % 256 : 1; };
    return {channel(zone * 53 + 20), channel(zone * 97 + 40), channel(zone * 29 + 60)};
}

struct EncoderCase {
    const char* file;
    bool coloursKept;  // lossless colour (not lossy, not grey)
    // When false, only a load without boxes and the size are checked, unless coloursKept is set.
    bool bordersExact;
};

void PrintTo(const EncoderCase& c, std::ostream* out) {
    *out << c.file;
}

class EncoderFilesTest : public testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderFilesTest, LoadsWholeWithItsBordersBlack) {
    const EncoderCase& c = GetParam();
    const char* data = std::getenv("HALVORA_TEST_DATA");
    // Must stop here: a path cannot be built from a null pointer.
    ASSERT_NE(data, nullptr);
    const fs::path file = fs::path(data) / "encoders" / c.file;

    RecordingPresenter presenter;
    const Image image(Orvo::Error::FromUtf8(file.string()), u"Harita Dosyası");

    ASSERT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    // The size has to match before the loop below, which indexes the bits by Width and Height.
    ASSERT_EQ(image.GetWidth(), Width);
    ASSERT_EQ(image.GetHeight(), Height);
    const std::uint8_t* bits = image.GetBits();
    int wrongBorders = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Four bytes a pixel in blue, green, red order, rows without padding; the fourth byte
            // is not compared.
            const std::uint8_t* p = bits + (y * Width + x) * 4;
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            // Counts both a border pixel that is not black and a black pixel inside a zone.
            wrongBorders += black != IsBorder(x, y) ? 1 : 0;
            if (c.coloursKept && !IsBorder(x, y)) {
                const std::array<int, 3> want = ZoneColour(x, y);
                ASSERT_EQ((std::array<int, 3>{p[2], p[1], p[0]}), want)
                    << "pixel " << x << ", " << y;
            }
        }
    }
    if (c.bordersExact) {
        EXPECT_EQ(wrongBorders, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Magick, EncoderFilesTest,
    testing::Values(
        EncoderCase{"magick-8bit.png", true, true}, EncoderCase{"magick-48bit.png", true, true},
        EncoderCase{"magick-64bit.png", true, true}, EncoderCase{"magick-grey16.png", false, true},
        EncoderCase{"magick-strips.tif", true, true}, EncoderCase{"magick-lzw.tif", true, true},
        EncoderCase{"magick-48bit.tif", true, true}, EncoderCase{"magick.bmp", true, true},
        EncoderCase{"magick.gif", true, true}, EncoderCase{"magick-16bit.ppm", true, true},
        EncoderCase{"magick-text.ppm", true, true}, EncoderCase{"magick.jpg", false, false},
        EncoderCase{"magick.webp", false, false}),
    [](const testing::TestParamInfo<EncoderCase>& testCase) {
        // Test names take no dots or hyphens and must be unique; keeping the extension's letters
        // separates magick48bitpng from magick48bittif.
        std::string name = testCase.param.file;
        std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
        return name;
    });

}  // namespace

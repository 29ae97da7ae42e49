// Every format the image library reads and can write here (PSD: see
// EncoderFilesTest, the library's PSD writer leaks; PFM: see
// CraftedFormatTest, the library writes its rows top first, against the
// format), decoded by the real
// decoder under its real system-call filter: a small picture of each
// loads with its pixels (within the format's loss). A call the filter lacks
// would end the decoder with SIGSYS and fail the load. PNM and WBMP load when
// their content is of the family their name gives; other content is named.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/Image.h"
#include "graphics/PictureFiles.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::ReadBytes;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using HalvoraTest::TemporaryFolder;
using HalvoraTest::Wide;
using HalvoraTest::WriteBytes;
using Orvo::Graphics::Image;
namespace fs = std::filesystem;

constexpr int Width = 32;
constexpr int Height = 32;

// The picture as seen on screen: black borders on column 8 and row 8, white
// elsewhere on the left, red on the right.
bool IsBorder(int x, int y) {
    return x == 8 || y == 8;
}

RGBQUAD ColourAt(int x, int y) {
    if (IsBorder(x, y)) {
        return {0, 0, 0, 0};
    }
    return x < 8 ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 255, 0};
}

FIBITMAP* MakePicture(unsigned depth) {
    FIBITMAP* colour = FreeImage_Allocate(Width, Height, 24);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            RGBQUAD c = ColourAt(x, y);
            FreeImage_SetPixelColor(colour, static_cast<unsigned>(x),
                                    static_cast<unsigned>(Height - 1 - y), &c);
        }
    }
    if (depth == 24) {
        return colour;
    }
    FIBITMAP* converted = depth == 1    ? FreeImage_Threshold(colour, 1)
                          : depth == 8  ? FreeImage_ConvertToGreyscale(colour)
                          : depth == 96 ? FreeImage_ConvertToRGBF(colour)
                                        : FreeImage_ConvertTo32Bits(colour);
    FreeImage_Unload(colour);
    return converted;
}

struct FormatCase {
    const char* name;
    const char* fileName;
    FREE_IMAGE_FORMAT format;
    unsigned depth;  // 1: black and white, 8: grey, 24 or 32: colour, 96: floating point
    int flags;
    int tolerance;  // per channel; a lossy format is judged away from the borders
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadableFormatTest : public testing::TestWithParam<FormatCase> {
protected:
    TemporaryFolder folder;
};

TEST_P(ReadableFormatTest, LoadsUnderTheRealFilterWithItsBordersAndColours) {
    const FormatCase& c = GetParam();
    const fs::path file = folder.path / c.fileName;
    FIBITMAP* bitmap = MakePicture(c.depth);
    ASSERT_NE(bitmap, nullptr);
    if (c.format == FIF_PBM || c.format == FIF_PBMRAW) {
        // The library's PBM writer stores palette indices as they are, while
        // PBM reads a set bit as black: the indices are flipped so the file
        // says what the picture shows.
        FreeImage_Invert(bitmap);
    }
    const bool saved = FreeImage_Save(c.format, bitmap, file.c_str(), c.flags) != FALSE;
    FreeImage_Unload(bitmap);
    ASSERT_TRUE(saved) << file;

    RecordingPresenter presenter;
    const Image image(Wide(file), u"Harita Dosyası");

    ASSERT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    ASSERT_EQ(image.GetWidth(), Width);
    ASSERT_EQ(image.GetHeight(), Height);
    const std::uint8_t* bits = image.GetBits();
    const bool lossy = c.tolerance > 1;
    const bool grey = c.depth == 1 || c.depth == 8;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const std::uint8_t* p = bits + (y * Width + x) * 4;
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            if (!lossy) {
                ASSERT_EQ(black, IsBorder(x, y)) << "pixel " << x << ", " << y;
            }
            if (grey || (lossy && (std::abs(x - 8) < 3 || std::abs(y - 8) < 3))) {
                continue;
            }
            const RGBQUAD want = ColourAt(x, y);
            const int got[3] = {p[0], p[1], p[2]};
            const int expected[3] = {want.rgbBlue, want.rgbGreen, want.rgbRed};
            for (int k = 0; k < 3; ++k) {
                ASSERT_LE(std::abs(got[k] - expected[k]), c.tolerance)
                    << "pixel " << x << ", " << y << " channel " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReadableFormatTest,
    testing::Values(FormatCase{"Png", "a.png", FIF_PNG, 24, 0, 0},
                    FormatCase{"Bmp", "a.bmp", FIF_BMP, 24, 0, 0},
                    FormatCase{"Gif", "a.gif", FIF_GIF, 8, 0, 0},
                    FormatCase{"Tiff", "a.tif", FIF_TIFF, 24, TIFF_LZW, 0},
                    FormatCase{"Ico", "a.ico", FIF_ICO, 32, 0, 0},
                    FormatCase{"Tga", "a.tga", FIF_TARGA, 24, 0, 0},
                    FormatCase{"Jpeg", "a.jpg", FIF_JPEG, 24, JPEG_QUALITYSUPERB, 40},
                    FormatCase{"WebpLossy", "a.webp", FIF_WEBP, 24, 0, 60},
                    FormatCase{"WebpLossless", "b.webp", FIF_WEBP, 24, WEBP_LOSSLESS, 0},
                    FormatCase{"Xpm", "a.xpm", FIF_XPM, 24, 0, 0},
                    FormatCase{"Hdr", "a.hdr", FIF_HDR, 96, 0, 1},
                    FormatCase{"Exr", "a.exr", FIF_EXR, 96, 0, 1},
                    FormatCase{"PbmText", "a.pbm", FIF_PBM, 1, PNM_SAVE_ASCII, 0},
                    FormatCase{"PbmBinary", "b.pbm", FIF_PBMRAW, 1, PNM_SAVE_RAW, 0},
                    FormatCase{"PgmText", "a.pgm", FIF_PGM, 8, PNM_SAVE_ASCII, 0},
                    FormatCase{"PgmBinary", "b.pgm", FIF_PGMRAW, 8, PNM_SAVE_RAW, 0},
                    FormatCase{"PpmText", "a.ppm", FIF_PPM, 24, PNM_SAVE_ASCII, 0},
                    FormatCase{"PpmBinary", "b.ppm", FIF_PPMRAW, 24, PNM_SAVE_RAW, 0},
                    FormatCase{"Wbmp", "a.wbmp", FIF_WBMP, 1, 0, 0}),
    [](const testing::TestParamInfo<FormatCase>& testCase) { return testCase.param.name; });

// The content's family against the name's: each case's bytes, the name it is
// given, and the reason.
struct FamilyCase {
    const char* name;
    const char* fileName;
    std::string bytes;
    std::u16string reason;
};

void PrintTo(const FamilyCase& c, std::ostream* out) {
    *out << c.name;
}

class FormatFamilyTest : public testing::TestWithParam<FamilyCase> {
protected:
    TemporaryFolder folder;
};

TEST_P(FormatFamilyTest, ContentOfAnotherFamilyIsRefusedNamingBoth) {
    const FamilyCase& c = GetParam();
    const fs::path file = folder.path / c.fileName;
    WriteBytes(file, c.bytes);

    RecordingPresenter presenter;
    const Image image(Wide(file), u"Harita Dosyası");

    EXPECT_EQ(presenter.boxes,
              (std::vector<RecordedBox>{{u"Resim dosyası yüklenemedi!\n\n" + c.reason,
                                         u"Resim Yükleme Hatası", HalvoraTest::ErrorBoxFlags}}));
    EXPECT_EQ(image.GetWidth(), 0);
}

const std::string Ppm = std::string("P6\n2 1\n255\n") + std::string(6, '\x40');
const std::string Pgm = std::string("P5\n2 1\n255\n") + std::string(2, '\x40');

INSTANTIATE_TEST_SUITE_P(
    Families, FormatFamilyTest,
    testing::Values(FamilyCase{"PpmNamedPgm", "a.pgm", Ppm,
                               u"Dosyanın içeriği PPM biçiminde, ama adı PGM biçimini gösteriyor."},
                    FamilyCase{"PgmNamedPbm", "a.pbm", Pgm,
                               u"Dosyanın içeriği PGM biçiminde, ama adı PBM biçimini gösteriyor."},
                    FamilyCase{"PgmNamedBmp", "a.bmp", Pgm,
                               u"Dosyanın içeriği PGM biçiminde, ama adı BMP biçimini gösteriyor."},
                    FamilyCase{"TextNamedWbmp", "a.wbmp", "hello, this is text",
                               u"Dosyanın içeriği bir resim değil."},
                    FamilyCase{"TextNamedPng", "a.png", std::string(4096, 'x'),
                               u"Dosyanın içeriği bir resim değil."}),
    [](const testing::TestParamInfo<FamilyCase>& testCase) { return testCase.param.name; });

}  // namespace

namespace {

// A lossy WebP of 512 x 512 or more is decoded on a second thread: the filter
// lets the decoder make threads (never processes).
TEST(ReadableFormat, ALargeLossyWebpDecodesOnItsSecondThreadUnderTheFilter) {
    TemporaryFolder folder;
    constexpr int Size = 512;
    FIBITMAP* bitmap = FreeImage_Allocate(Size, Size, 24);
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < Size; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < Size * 3; ++x) {
            line[x] = static_cast<BYTE>((x * 7 + y * 13) & 0xFF);
        }
    }
    const fs::path file = folder.path / "büyük.webp";
    const bool saved = FreeImage_Save(FIF_WEBP, bitmap, file.c_str(), 0) != FALSE;
    FreeImage_Unload(bitmap);
    ASSERT_TRUE(saved);

    RecordingPresenter presenter;
    const Image image(Wide(file), u"Harita Dosyası");

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    EXPECT_EQ(image.GetWidth(), Size);
    EXPECT_EQ(image.GetHeight(), Size);
}

}  // namespace

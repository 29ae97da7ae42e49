// Image loading: real files of every common format written into a temporary
// folder, the failures of the load with their exact boxes, the image made from
// a pixel buffer, and the state an image is left in.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::ErrorBoxFlags;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using Orvo::Error::FromUtf8;
using Orvo::Graphics::Image;
namespace fs = std::filesystem;

const std::u16string LoadCaption = u"Resim Yükleme Hatası";
const std::u16string ElementName = u"Harita Dosyası";

// A fresh folder per test, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "halvora-image-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The test picture: 32 x 32 pixels in four 16 x 16 quadrants as seen on
// screen: red top-left, green top-right, blue bottom-left, white bottom-right.
// With alpha, the quadrants are 255, 170, 85 and 0 opaque.
constexpr int PictureSize = 32;

struct Bgra {
    std::uint8_t blue, green, red, alpha;
};

Bgra ExpectedPixel(int x, int y, bool withAlpha) {
    const bool right = x >= PictureSize / 2;
    const bool bottom = y >= PictureSize / 2;
    const int quadrant = (bottom ? 2 : 0) + (right ? 1 : 0);
    static const Bgra colours[4] = {
        {0, 0, 255, 255}, {0, 255, 0, 170}, {255, 0, 0, 85}, {255, 255, 255, 0}};
    Bgra pixel = colours[quadrant];
    if (!withAlpha) {
        pixel.alpha = 255;
    }
    return pixel;
}

// Makes the test picture with the library at the given depth (8: palette of
// the four colours, 24, or 32 with alpha) and saves it.
void WritePicture(const fs::path& path, FREE_IMAGE_FORMAT format, unsigned depth) {
    FIBITMAP* bitmap = FreeImage_Allocate(PictureSize, PictureSize, depth);
    ASSERT_NE(bitmap, nullptr);
    if (depth == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        for (int i = 0; i < 4; ++i) {
            Bgra c = ExpectedPixel((i % 2) * PictureSize / 2, (i / 2) * PictureSize / 2, false);
            palette[i] = {c.blue, c.green, c.red, 0};
        }
    }
    for (int y = 0; y < PictureSize; ++y) {
        for (int x = 0; x < PictureSize; ++x) {
            // The library's rows run from the bottom of the picture.
            const unsigned row = static_cast<unsigned>(PictureSize - 1 - y);
            if (depth == 8) {
                BYTE index = static_cast<BYTE>((y >= PictureSize / 2 ? 2 : 0) +
                                               (x >= PictureSize / 2 ? 1 : 0));
                FreeImage_SetPixelIndex(bitmap, static_cast<unsigned>(x), row, &index);
            } else {
                Bgra c = ExpectedPixel(x, y, depth == 32);
                RGBQUAD value = {c.blue, c.green, c.red, c.alpha};
                FreeImage_SetPixelColor(bitmap, static_cast<unsigned>(x), row, &value);
            }
        }
    }
    const int flags = format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0;
    const bool saved = FreeImage_Save(format, bitmap, path.c_str(), flags) != FALSE;
    FreeImage_Unload(bitmap);
    ASSERT_TRUE(saved) << path;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::u16string Wide(const fs::path& path) {
    return FromUtf8(path.string());
}

// The state every failed load and every Clear leaves.
void ExpectEmpty(const Image& image) {
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_TRUE(image.GetFileName().empty());
    EXPECT_EQ(image.GetFormat(), -1);
    EXPECT_EQ(image.GetBitDepth(), 0u);
    EXPECT_EQ(image.GetName(), ElementName);
}

struct FormatCase {
    const char* name;
    const char* extension;
    FREE_IMAGE_FORMAT format;
    unsigned depth;
    int tolerance;  // per channel; JPEG is lossy
};

class ImageFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(ImageFormatTest, LoadsTopRowFirstInBlueGreenRedAlphaWithTheFilesDepth) {
    const FormatCase& c = GetParam();
    TemporaryFolder folder;
    const fs::path file = folder.path / (std::string("picture.") + c.extension);
    WritePicture(file, c.format, c.depth);
    RecordingPresenter presenter;

    Image image(Wide(file), ElementName);

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    ASSERT_EQ(image.GetWidth(), PictureSize);
    ASSERT_EQ(image.GetHeight(), PictureSize);
    ASSERT_NE(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetBitDepth(), c.depth);
    EXPECT_EQ(image.GetFormat(), static_cast<int>(c.format));
    EXPECT_EQ(image.GetFileName(), Wide(file));
    const std::uint8_t* bits = image.GetBits();
    for (int y = 0; y < PictureSize; ++y) {
        for (int x = 0; x < PictureSize; ++x) {
            // Away from the quadrant edges, where JPEG blurs.
            if (c.tolerance > 0 && (std::abs(x - 15.5) < 4 || std::abs(y - 15.5) < 4)) {
                continue;
            }
            const Bgra want = ExpectedPixel(x, y, c.depth == 32);
            const std::uint8_t* got = bits + (static_cast<std::size_t>(y) * PictureSize + x) * 4;
            ASSERT_NEAR(got[0], want.blue, c.tolerance) << "blue at " << x << "," << y;
            ASSERT_NEAR(got[1], want.green, c.tolerance) << "green at " << x << "," << y;
            ASSERT_NEAR(got[2], want.red, c.tolerance) << "red at " << x << "," << y;
            ASSERT_EQ(got[3], want.alpha) << "alpha at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFormatTest,
                         testing::Values(FormatCase{"PngPalette", "png", FIF_PNG, 8, 0},
                                         FormatCase{"Png24", "png", FIF_PNG, 24, 0},
                                         FormatCase{"Png32", "png", FIF_PNG, 32, 0},
                                         FormatCase{"Bmp24", "bmp", FIF_BMP, 24, 0},
                                         FormatCase{"Gif", "gif", FIF_GIF, 8, 0},
                                         FormatCase{"Tiff24", "tif", FIF_TIFF, 24, 0},
                                         FormatCase{"Jpeg", "jpg", FIF_JPEG, 24, 12}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             return info.param.name;
                         });

TEST(ImageTest, LoadsAFileWhoseNameHasTurkishLetters) {
    TemporaryFolder folder;
    const fs::path file = folder.path / "bölge_haritası.png";
    WritePicture(file, FIF_PNG, 24);
    RecordingPresenter presenter;

    Image image(Wide(file), ElementName);

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    EXPECT_EQ(image.GetWidth(), PictureSize);
    EXPECT_EQ(image.GetFileName(), Wide(file));
    EXPECT_EQ(image.GetFormat(), static_cast<int>(FIF_PNG));
}

// Each failure a load can meet on this system, with its one box.
struct FailureCase {
    const char* name;
    // Prepares the folder and answers the file name to load.
    std::u16string (*prepare)(const fs::path& folder);
    std::u16string message;
};

class ImageFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ImageFailureTest, ShowsOneBoxAndLeavesTheImageEmpty) {
    const FailureCase& c = GetParam();
    TemporaryFolder folder;
    const std::u16string fileName = c.prepare(folder.path);
    RecordingPresenter presenter;

    Image image(fileName, ElementName);

    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0], (RecordedBox{c.message, LoadCaption, ErrorBoxFlags}));
    ExpectEmpty(image);
}

INSTANTIATE_TEST_SUITE_P(
    LoadTable, ImageFailureTest,
    testing::Values(FailureCase{"EmptyName", [](const fs::path&) { return std::u16string(); },
                                u"Resim dosyası ismi seçilmemiş"},
                    FailureCase{
                        "MissingPath",
                        [](const fs::path& folder) { return Wide(folder / "yok" / "harita.png"); },
                        u"Resim dosyası bulunamadı!"},
                    FailureCase{"Folder",
                                [](const fs::path& folder) {
                                    fs::create_directory(folder / "klasör.png");
                                    return Wide(folder / "klasör.png");
                                },
                                u"Resim dosyası yüklenemedi!"},
                    FailureCase{"UnknownExtension",
                                [](const fs::path& folder) {
                                    WritePicture(folder / "harita.png", FIF_PNG, 24);
                                    fs::rename(folder / "harita.png", folder / "harita.xyz");
                                    return Wide(folder / "harita.xyz");
                                },
                                u"Resim dosyası yüklenemedi!"},
                    FailureCase{"CorruptFile",
                                [](const fs::path& folder) {
                                    WriteBytes(folder / "bozuk.png", std::string(200, '\x5a'));
                                    return Wide(folder / "bozuk.png");
                                },
                                u"Resim dosyası yüklenemedi!"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(ImageTest, ClearEmptiesTheSourceAndKeepsTheName) {
    TemporaryFolder folder;
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    Image image(Wide(file), ElementName);
    ASSERT_EQ(image.GetWidth(), PictureSize);

    image.Clear();
    ExpectEmpty(image);
    image.Clear();
    ExpectEmpty(image);
}

TEST(ImageTest, FromPixelsCopiesTheBufferAndHasNoSource) {
    std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    RecordingPresenter presenter;

    Image image(u"İşlenmiş Harita Resmi", pixels.data(), 3, 1);
    pixels[0] = 99;

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    ASSERT_NE(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 1);
    EXPECT_EQ(image.GetBits()[0], 1);
    EXPECT_EQ(image.GetBits()[11], 12);
    EXPECT_TRUE(image.GetFileName().empty());
    EXPECT_EQ(image.GetFormat(), -1);
    EXPECT_EQ(image.GetBitDepth(), 0u);
}

TEST(ImageTest, FromANullBufferKeepsTheSizeWithoutBitsAndShowsNothing) {
    RecordingPresenter presenter;

    Image image(u"İşlenmiş Harita Resmi", nullptr, 5, 7);

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetHeight(), 7);
    EXPECT_EQ(image.GetBits(), nullptr);
}

TEST(ImageTest, SystemErrorTextIsEmptyWithoutAnErrorAndTheSystemsTextOtherwise) {
    errno = 0;
    EXPECT_EQ(Orvo::Graphics::GetSystemErrorText(), u"");
    errno = ENOENT;
    EXPECT_EQ(Orvo::Graphics::GetSystemErrorText(), FromUtf8(std::strerror(ENOENT)));
}

}  // namespace

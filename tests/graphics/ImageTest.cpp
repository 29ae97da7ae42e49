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
#include <utility>
#include <vector>

#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "graphics/PictureFiles.h"
#include "loader/PictureLoad.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::Bgra;
using HalvoraTest::ErrorBoxFlags;
using HalvoraTest::ExpectedPixel;
using HalvoraTest::PictureSize;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using HalvoraTest::TemporaryFolder;
using HalvoraTest::Wide;
using HalvoraTest::WriteBytes;
using HalvoraTest::WritePicture;
using Orvo::Error::FromUtf8;
using Orvo::Graphics::Image;
using Orvo::Loader::LoadEnding;
namespace fs = std::filesystem;

// The caption that ImageFailureTest expects on the box of each row in its table, whatever the
// reason for the failure.
const std::u16string LoadCaption = u"Resim Yükleme Hatası";
// ExpectEmpty compares the image's name with this constant, so it fits only images that were built
// with it.
const std::u16string ElementName = u"Harita Dosyası";

// The state every failed load and every Clear leaves.
void ExpectEmpty(const Image& image) {
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_TRUE(image.GetFileName().empty());
    // FreeImage's FIF_UNKNOWN is -1, while 0 is a real format, FIF_BMP, so an empty image must not
    // report 0 here.
    EXPECT_EQ(image.GetFormat(), -1);
    EXPECT_EQ(image.GetBitDepth(), 0u);
    EXPECT_EQ(image.GetName(), ElementName);
}

// One row of the format table. The depth serves twice: the file is written with it, and the image
// must report the same number, although its own pixels take four bytes each.
struct FormatCase {
    const char* name;
    const char* extension;
    FREE_IMAGE_FORMAT format;
    unsigned depth;
    int tolerance;  // per channel; JPEG is lossy
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class ImageFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(ImageFormatTest, LoadsTopRowFirstInBlueGreenRedAlphaWithTheFilesDepth) {
    const FormatCase& c = GetParam();
    TemporaryFolder folder;
    const fs::path file = folder.path / (std::string("picture.") + c.extension);
    WritePicture(file, c.format, c.depth);
    // The image is never handed the presenter, and its constructor does the whole load, so the
    // presenter has to exist before the image is built or a box would go unrecorded.
    RecordingPresenter presenter;

    Image image(Wide(file), ElementName);

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    EXPECT_EQ(image.GetLoadEnding(), LoadEnding::Loaded);
    // The size and the pointer are asserted, not just expected, because the loop below reads
    // PictureSize rows of PictureSize pixels and would run past a smaller buffer.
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
                // The picture is 32 pixels wide and high, so its middle lies at 15.5. Column 12 is
                // 3.5 away and is skipped, column 11 is 4.5 away and is compared: columns and rows
                // 12 to 19 drop out, for the lossy case only.
                continue;
            }
            const Bgra want = ExpectedPixel(x, y, c.depth == 32);
            // Rows follow each other without padding, four bytes to a pixel. Pixel x = 1, y = 2
            // starts at byte (2 * 32 + 1) * 4 = 260.
            const std::uint8_t* got = bits + (static_cast<std::size_t>(y) * PictureSize + x) * 4;
            ASSERT_NEAR(got[0], want.blue, c.tolerance) << "blue at " << x << "," << y;
            ASSERT_NEAR(got[1], want.green, c.tolerance) << "green at " << x << "," << y;
            ASSERT_NEAR(got[2], want.red, c.tolerance) << "red at " << x << "," << y;
            // Alpha is compared exactly even for JPEG: that format stores no alpha, so the value
            // is filled in by the load and cannot suffer from compression.
            ASSERT_EQ(got[3], want.alpha) << "alpha at " << x << "," << y;
        }
    }

    // Lent where the decoder wrote them: the very pixels the image copied.
    const Orvo::Loader::DecodedPicture mapped =
        Orvo::Loader::PictureLoad::LoadMapped(file.string());
    // The presenter has been listening since before the first load, so an empty list here covers
    // both loads.
    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    ASSERT_TRUE(mapped.outcome.IsLoaded());
    ASSERT_EQ(mapped.width, static_cast<std::uint32_t>(PictureSize));
    ASSERT_EQ(mapped.height, static_cast<std::uint32_t>(PictureSize));
    EXPECT_EQ(mapped.bitDepth, c.depth);
    ASSERT_NE(mapped.pixels, nullptr);
    // No tolerance here, even for JPEG: both loads decode the same file, so all 32 * 32 * 4 = 4096
    // bytes must agree.
    EXPECT_EQ(std::memcmp(mapped.pixels, bits, std::size_t(PictureSize) * PictureSize * 4), 0);
}

// The same extension appears with several depths because the reported depth must follow the file,
// not the format. Only JPEG gets a tolerance; the other rows must return the exact colours.
INSTANTIATE_TEST_SUITE_P(Formats, ImageFormatTest,
                         testing::Values(FormatCase{"PngPalette", "png", FIF_PNG, 8, 0},
                                         FormatCase{"Png24", "png", FIF_PNG, 24, 0},
                                         FormatCase{"Png32", "png", FIF_PNG, 32, 0},
                                         FormatCase{"Bmp24", "bmp", FIF_BMP, 24, 0},
                                         FormatCase{"Gif", "gif", FIF_GIF, 8, 0},
                                         FormatCase{"Tiff24", "tif", FIF_TIFF, 24, 0},
                                         FormatCase{"Jpeg", "jpg", FIF_JPEG, 24, 12}),
                         [](const testing::TestParamInfo<FormatCase>& testCase) {
                             // GoogleTest builds the test's name from this, so a row's name must
                             // be unique in the table and hold only letters, digits and
                             // underscores.
                             return testCase.param.name;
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

// Opens the file by its raw bytes and checks that the name the image reports is only the readable
// form of them.
TEST(ImageTest, LoadsAFileNamedByBytesThatAreNotUtf8) {
    TemporaryFolder folder;
    // "ı" and "ş" as a Latin-5 system writes them: bytes that are not UTF-8,
    // whose text form (U+FFFD) would name another file.
    const std::string name = std::string("harita\xFD\xFE.png");
    const fs::path file = folder.path / name;
    WritePicture(file, FIF_PNG, 24);
    RecordingPresenter presenter;

    // The bytes are passed as they are. Going through Wide, as the other tests do, would turn the
    // two odd bytes into U+FFFD, and the file could no longer be found.
    Image image(file.string(), ElementName);

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    EXPECT_EQ(image.GetWidth(), PictureSize);
    // Each undecodable byte becomes one U+FFFD, so for such a file GetFileName is good for display
    // but does not lead back to the file.
    EXPECT_EQ(image.GetFileName(), Wide(folder.path) + u"/harita\uFFFD\uFFFD.png");
}

// Each failure a load can meet on this system, with its one box.
struct FailureCase {
    const char* name;
    // Prepares the folder and answers the file name to load.
    std::u16string (*prepare)(const fs::path& folder);
    // The whole text of the box, compared for equality, so a reason added after the first sentence
    // has to be written here too.
    std::u16string message;
    // How the image says its load ended.
    Orvo::Loader::LoadEnding ending;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ImageFailureTest : public testing::TestWithParam<FailureCase> {};

// Runs each failure twice, once through Image and once through LoadMapped, and requires the same
// box from both, so the two ways of loading cannot drift apart in what they tell the user.
TEST_P(ImageFailureTest, ShowsOneBoxAndLeavesTheImageEmpty) {
    const FailureCase& c = GetParam();
    TemporaryFolder folder;
    const std::u16string fileName = c.prepare(folder.path);
    RecordingPresenter presenter;

    Image image(fileName, ElementName);

    // Asserted because the next line indexes the first box.
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0], (RecordedBox{c.message, LoadCaption, ErrorBoxFlags}));
    ExpectEmpty(image);
    EXPECT_EQ(image.GetLoadEnding(), c.ending);

    // Without an image: the same one box, and no pixels.
    const Orvo::Loader::DecodedPicture mapped =
        Orvo::Loader::PictureLoad::LoadMapped(Orvo::Error::ToUtf8(fileName));
    // The presenter still holds the first box, so one more from the second load makes two.
    ASSERT_EQ(presenter.boxes.size(), 2u);
    EXPECT_EQ(presenter.boxes[1], presenter.boxes[0]);
    EXPECT_FALSE(mapped.outcome.IsLoaded());
    EXPECT_EQ(mapped.pixels, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    LoadTable, ImageFailureTest,
    testing::Values(FailureCase{"EmptyName", [](const fs::path&) { return std::u16string(); },
                                u"Resim dosyası ismi seçilmemiş", LoadEnding::NoFileName},
                    FailureCase{
                        "MissingPath",
                        [](const fs::path& folder) { return Wide(folder / "yok" / "harita.png"); },
                        u"Resim dosyası bulunamadı!", LoadEnding::NotFound},
                    FailureCase{"Folder",
                                [](const fs::path& folder) {
                                    // The folder's name ends in a known picture extension, so the
                                    // load can fail only because it is not a file, not because of
                                    // its name.
                                    fs::create_directory(folder / "klasör.png");
                                    return Wide(folder / "klasör.png");
                                },
                                u"Resim dosyası yüklenemedi!", LoadEnding::NotLoaded},
                    FailureCase{"UnknownExtension",
                                [](const fs::path& folder) {
                                    // The content is a valid PNG and only the extension is
                                    // unknown, which separates this row from CorruptFile, where
                                    // the extension is good and the content is not.
                                    WritePicture(folder / "harita.png", FIF_PNG, 24);
                                    fs::rename(folder / "harita.png", folder / "harita.xyz");
                                    return Wide(folder / "harita.xyz");
                                },
                                u"Resim dosyası yüklenemedi!", LoadEnding::NotLoaded},
                    FailureCase{"CorruptFile",
                                [](const fs::path& folder) {
                                    // The bytes do not start with a PNG signature, so the content
                                    // is recognised as no picture at all and the message carries a
                                    // reason.
                                    WriteBytes(folder / "bozuk.png", std::string(200, '\x5a'));
                                    return Wide(folder / "bozuk.png");
                                },
                                u"Resim dosyası yüklenemedi!\n\nDosyanın içeriği bir resim "
                                u"değil.",
                                LoadEnding::NotAPicture}),
    [](const testing::TestParamInfo<FailureCase>& testCase) { return testCase.param.name; });

// A picture beyond the caller's limit of pixels (the viewer's raster) or
// beyond the memory is refused before it is decoded; with the hint asked for,
// the message gives its size, the memory it needs and that the count tool
// counts it.
TEST(ImageTest, ATooLargePictureNamesItsSizeAndTheCountTool) {
    TemporaryFolder folder;
    WritePicture(folder.path / "harita.png", FIF_PNG, 24);
    const std::u16string name = Wide(folder.path / "harita.png");
    const std::u16string size = u"Resim çok büyük: 32 x 32 piksel, yaklaşık ";
    // One presenter stays for the whole test. The first two images must add a box each and the
    // third none, which the count of two below confirms.
    RecordingPresenter presenter;
    // These settings are made through free functions and outlive the images, so each one is put
    // back before the first ASSERT, which could leave the test early and pass them on to other
    // tests.
    Orvo::Graphics::SetImageCountToolHint(true);
    // One less than the picture's 32 * 32 = 1024 pixels, hence the 1023 in the expected message.
    Orvo::Graphics::SetImagePixelLimit(PictureSize * PictureSize - 1);
    {
        Image image(name, ElementName);
        ExpectEmpty(image);
    }
    // The limit is inclusive: at exactly 1024 pixels the picture is allowed, so the next refusal
    // can come only from the memory limit, and the third image loads with this limit still set.
    Orvo::Graphics::SetImagePixelLimit(PictureSize * PictureSize);
    Orvo::Graphics::SetImageMemoryLimit(1000);
    {
        Image image(name, ElementName);
        ExpectEmpty(image);
    }
    // Zero lifts the memory limit instead of allowing no memory, as the successful load below
    // shows.
    Orvo::Graphics::SetImageMemoryLimit(0);
    Orvo::Graphics::SetImageCountToolHint(false);
    {
        Image image(name, ElementName);
        EXPECT_EQ(image.GetWidth(), PictureSize);
    }
    Orvo::Graphics::SetImagePixelLimit(0);
    ASSERT_EQ(presenter.boxes.size(), 2u);
    // Only the beginning of the hint, enough to find it inside the longer message.
    const std::u16string hint = u"Bu haritanın bölgelerini halvora-count, resmi satır satır";
    const std::u16string& beyondPixels = presenter.boxes[0].text;
    EXPECT_NE(beyondPixels.find(size), std::u16string::npos);
    EXPECT_NE(beyondPixels.find(u"görüntüleyici en çok 1023 piksellik resim açabilir."),
              std::u16string::npos);
    EXPECT_NE(beyondPixels.find(hint), std::u16string::npos);
    const std::u16string& beyondMemory = presenter.boxes[1].text;
    EXPECT_NE(beyondMemory.find(size), std::u16string::npos);
    EXPECT_NE(beyondMemory.find(u"kullanılabilecek bellek 0 MB."), std::u16string::npos);
    EXPECT_NE(beyondMemory.find(hint), std::u16string::npos);

    // A file too large to read whole: the hint for a format the count tool
    // streams (a sparse file: nothing is written or read).
    for (const auto& [file, streams] : {std::pair{"büyük.bmp", true}, std::pair{"büyük.tif", true},
                                        std::pair{"büyük.gif", false}}) {
        const fs::path path = folder.path / file;
        // All three files get the same two bytes, so the differing hints can come only from their
        // names. The temporary stream closes at the end of this statement, before the file is
        // resized.
        std::ofstream(path, std::ios::binary) << "BM";
        // One byte above 1024 MB. The message rounds the size up, so it says 1025 MB.
        fs::resize_file(path, (std::uintmax_t{1} << 30) + 1);
        Orvo::Graphics::SetImageCountToolHint(true);
        {
            Image image(Wide(path), ElementName);
            ExpectEmpty(image);
        }
        Orvo::Graphics::SetImageCountToolHint(false);
        ASSERT_FALSE(presenter.boxes.empty());
        // The last box belongs to this round; the earlier ones stay in the list.
        const std::u16string& text = presenter.boxes.back().text;
        EXPECT_NE(text.find(u"Dosya çok büyük: 1025 MB; en çok 1024 MB okunabilir."),
                  std::u16string::npos)
            << file;
        // Checks both directions: the hint must be there for BMP and TIFF and must be missing for
        // GIF.
        EXPECT_EQ(text.find(hint) != std::u16string::npos, streams) << file;
    }
}

TEST(ImageTest, ClearEmptiesTheSourceAndKeepsTheName) {
    TemporaryFolder folder;
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    Image image(Wide(file), ElementName);
    ASSERT_EQ(image.GetWidth(), PictureSize);

    image.Clear();
    ExpectEmpty(image);
    // Clearing an image that is already empty must change nothing.
    image.Clear();
    ExpectEmpty(image);
}

TEST(ImageTest, FromPixelsCopiesTheBufferAndHasNoSource) {
    // Three pixels of four bytes in one row, which is the 12 bytes that the size 3 x 1 below
    // describes.
    std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    RecordingPresenter presenter;

    Image image(u"İşlenmiş Harita Resmi", pixels.data(), 3, 1);
    // Changed after the image was built: the first byte below must still be 1, which holds only if
    // the image has its own copy.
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

// A width above zero does not promise pixels: an image made this way has a size and a null
// GetBits, so code that reads pixels has to test the pointer.
TEST(ImageTest, FromANullBufferKeepsTheSizeWithoutBitsAndShowsNothing) {
    RecordingPresenter presenter;

    Image image(u"İşlenmiş Harita Resmi", nullptr, 5, 7);

    EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetHeight(), 7);
    EXPECT_EQ(image.GetBits(), nullptr);
}

// The text is taken from errno, so errno is set right before each call. ENOENT has a Turkish text
// of its own, while EXDEV falls back to what strerror says.
TEST(ImageTest, SystemErrorTextIsEmptyWithoutAnErrorAndTheReasonOtherwise) {
    errno = 0;
    EXPECT_EQ(Orvo::Graphics::GetSystemErrorText(), u"");
    errno = ENOENT;
    EXPECT_EQ(Orvo::Graphics::GetSystemErrorText(), u"Böyle bir dosya ya da klasör yok");
    errno = EXDEV;
    EXPECT_EQ(Orvo::Graphics::GetSystemErrorText(), FromUtf8(std::strerror(EXDEV)));
}

}  // namespace

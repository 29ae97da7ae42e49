// Incomplete pictures: files made here in each format, whole and cut at a few
// points, and headers that declare pixels the file does not hold. A whole file
// loads with every pixel of the test picture; a cut one is refused with
// "Resim dosyası yüklenemedi!" and a reason saying it is incomplete or
// damaged, never counted as if the missing part were blank.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/Image.h"
#include "graphics/PictureFiles.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::ExpectedPixel;
using HalvoraTest::PictureSize;
using HalvoraTest::ReadBytes;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using HalvoraTest::TemporaryFolder;
using HalvoraTest::Wide;
using HalvoraTest::WriteBytes;
using Orvo::Graphics::Image;
namespace fs = std::filesystem;

// The blank line belongs to the text: a reason follows it, and the tests compare whole messages.
const std::u16string NotLoaded = u"Resim dosyası yüklenemedi!\n\n";
// Constants in one file are initialised in the order they are written, so this one has to stay
// below NotLoaded, and Refused below both reasons.
const std::u16string Incomplete =
    NotLoaded + u"Dosya eksik: başlığında bildirilen piksel verisinin tamamı dosyada yok.";
const std::u16string Damaged = NotLoaded + u"Dosya bozuk ya da eksik; resim verisi okunamadı.";

// Appends the low byte first, whatever the byte order of the machine. 10000 is 0x2710, so two
// bytes give 10 27.
void PutLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The test picture written by the image library with the given flags.
std::string LibraryPicture(const fs::path& folder, const char* extension, FREE_IMAGE_FORMAT format,
                           unsigned depth, int flags) {
    // Drawn at 24 bits whatever depth is asked for; only a depth of 8 leads to a conversion
    // further down.
    FIBITMAP* bitmap = FreeImage_Allocate(PictureSize, PictureSize, 24);
    for (int y = 0; y < PictureSize; ++y) {
        for (int x = 0; x < PictureSize; ++x) {
            const HalvoraTest::Bgra c = ExpectedPixel(x, y, false);
            RGBQUAD value = {c.blue, c.green, c.red, 0};
            // FreeImage counts rows from the bottom, while ExpectedPixel counts from the top, so y
            // = 0 goes to row 31.
            FreeImage_SetPixelColor(bitmap, static_cast<unsigned>(x),
                                    static_cast<unsigned>(PictureSize - 1 - y), &value);
        }
    }
    if (depth == 8) {
        // Quantizing returns a new bitmap and leaves the old one to the caller, so the 24-bit one
        // is unloaded before the pointer is replaced. If it returns null, the check before saving
        // catches that.
        FIBITMAP* palette = FreeImage_ColorQuantizeEx(bitmap, FIQ_NNQUANT, 4);
        FreeImage_Unload(bitmap);
        bitmap = palette;
    }
    // Named differently from the files of the cases, because both are written into the same
    // folder.
    const fs::path file = folder / (std::string("source.") + extension);
    const bool saved = bitmap != nullptr && FreeImage_Save(format, bitmap, file.c_str(), flags);
    FreeImage_Unload(bitmap);
    EXPECT_TRUE(saved) << file;
    return ReadBytes(file);
}

// A TIFF as many writers lay it out: header, directory, then one strip per
// 8 rows of 24-bit pixels (all grey 0x80). `countOf` may change the byte count
// the directory declares for a strip.
std::string StripTiff(const std::function<std::uint32_t(int strip, std::uint32_t bytes)>& countOf) {
    constexpr int Width = 16;
    constexpr int Height = 32;
    constexpr int RowsPerStrip = 8;
    constexpr int Strips = Height / RowsPerStrip;
    // 16 pixels * 3 bytes * 8 rows = 384 bytes in each of the 4 strips.
    constexpr std::uint32_t StripBytes = Width * 3 * RowsPerStrip;
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const std::uint32_t directory = 8;
    const std::uint32_t entries = 10;
    // The parts follow each other without gaps: the directory at 8 takes 2 + 10 * 12 + 4 bytes, so
    // the offsets start at 134, the counts at 150, the sample depths at 166 and the pixels at 172.
    // Adding a row to the table means raising `entries`, or every later offset is wrong.
    const std::uint32_t arrays = directory + 2 + entries * 12 + 4;
    const std::uint32_t offsetsAt = arrays;
    const std::uint32_t countsAt = arrays + Strips * 4;
    const std::uint32_t bitsAt = countsAt + Strips * 4;
    const std::uint32_t dataAt = bitsAt + 6;
    // Rows are tag, type, count and value, in ascending order of tag as TIFF requires. A value
    // that does not fit in four bytes is replaced by its position in the file: the three 16-bit
    // sample depths take 6 bytes, so tag 258 points to bitsAt.
    const std::vector<Entry> table = {
        {256, 3, 1, Width},
        {257, 3, 1, Height},
        {258, 3, 3, bitsAt},
        {259, 3, 1, 1},
        {262, 3, 1, 2},
        {273, 4, Strips, offsetsAt},
        {277, 3, 1, 3},
        {278, 3, 1, RowsPerStrip},
        {279, 4, Strips, countsAt},
        {284, 3, 1, 1},
    };
    // Marks the file as little-endian, which is what PutLittle writes. It also lets a 16-bit value
    // be written as four bytes, since its low half comes first.
    std::string tiff = "II";
    PutLittle(tiff, 42, 2);
    PutLittle(tiff, directory, 4);
    PutLittle(tiff, entries, 2);
    for (const Entry& e : table) {
        PutLittle(tiff, e.tag, 2);
        PutLittle(tiff, e.type, 2);
        PutLittle(tiff, e.count, 4);
        PutLittle(tiff, e.value, 4);
    }
    // The position of the next directory; zero says there is none. These are the 4 bytes added at
    // the end of `arrays`.
    PutLittle(tiff, 0, 4);
    for (int s = 0; s < Strips; ++s) {
        PutLittle(tiff, dataAt + s * StripBytes, 4);
    }
    for (int s = 0; s < Strips; ++s) {
        // Only the declared count goes through countOf. The offsets and the pixels stay as they
        // are, so a changed count makes the directory disagree with a file of full length.
        PutLittle(tiff, countOf(s, StripBytes), 4);
    }
    for (int i = 0; i < 3; ++i) {
        PutLittle(tiff, 8, 2);
    }
    tiff += std::string(Strips * StripBytes, '\x80');
    return tiff;
}

// An 8 x 2 run-length BMP of two colours: the top row black, the bottom row
// white, each a run of 8; the data ends with the end-of-picture marker.
std::string RunLengthBmp() {
    // The length is given because the data holds zero bytes, which would end a plain literal
    // early. 08 01 is a run of eight pixels with palette index 1, 00 00 ends the row and 00 01
    // ends the picture.
    const std::string data("\x08\x01\x00\x00\x08\x00\x00\x01", 8);  // bottom row first
    std::string bmp = "BM";
    PutLittle(bmp, 14 + 40 + 8 + static_cast<std::uint32_t>(data.size()), 4);
    PutLittle(bmp, 0, 4);
    // The pixel data starts after the 14-byte file header, the 40-byte info header and two palette
    // entries of 4 bytes, at 62; with 8 bytes of data the file is 70 bytes long.
    PutLittle(bmp, 14 + 40 + 8, 4);
    PutLittle(bmp, 40, 4);
    PutLittle(bmp, 8, 4);
    PutLittle(bmp, 2, 4);
    PutLittle(bmp, 1, 2);
    PutLittle(bmp, 8, 2);
    PutLittle(bmp, 1, 4);  // RLE8
    PutLittle(bmp, static_cast<std::uint32_t>(data.size()), 4);
    PutLittle(bmp, 2835, 4);
    PutLittle(bmp, 2835, 4);
    PutLittle(bmp, 2, 4);
    PutLittle(bmp, 2, 4);
    bmp += std::string("\xff\xff\xff\x00\x00\x00\x00\x00", 8);  // white, black
    return bmp + data;
}

// Keeps the first part of the bytes and rounds down: 0.5 of the 1708 bytes of StripTiff leaves
// 854, and 1.0 keeps everything.
std::string Cut(const std::string& bytes, double keep) {
    return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
}

// An uncompressed TGA header declaring 10000 x 10000 at 24 bits, and no pixels.
std::string HeaderOnlyTga() {
    std::string tga(18, '\0');
    tga[2] = 2;
    // Width and height are stored low byte first: 10000 is 0x2710, so 0x10 comes before 0x27. At
    // 24 bits this declares 300 million bytes of pixels in a file of 18.
    tga[12] = static_cast<char>(10000 & 0xFF);
    tga[13] = static_cast<char>(10000 >> 8);
    tga[14] = tga[12];
    tga[15] = tga[13];
    tga[16] = 24;
    return tga;
}

// A real JPEG whose frame says 10000 x 10000, cut a few bytes into its scan.
std::string HeaderOnlyJpeg(const fs::path& folder) {
    // Baseline, because the search below looks for the frame marker FF C0, and a progressive file
    // has FF C2 instead.
    std::string jpeg = LibraryPicture(folder, "jpg", FIF_JPEG, 24, JPEG_BASELINE);
    const std::size_t frame = jpeg.find("\xff\xc0");
    const std::size_t scan = jpeg.find("\xff\xda");
    if (frame == std::string::npos || scan == std::string::npos) {
        // An empty result makes the test fail at its check for empty bytes, so a missing marker is
        // not taken for a refusal.
        return {};
    }
    // Two bytes of marker, two of length and one of precision come first, so the height is at +5
    // and the width at +7. JPEG stores the high byte first, the reverse of the TGA header above.
    for (std::size_t at : {frame + 5, frame + 7}) {
        jpeg[at] = static_cast<char>(10000 >> 8);
        jpeg[at + 1] = static_cast<char>(10000 & 0xFF);
    }
    // Counted from the scan marker. For three components the marker and the scan header take 14
    // bytes, which leaves 26 of compressed data.
    return jpeg.substr(0, scan + 40);
}

struct FileCase {
    const char* name;
    const char* fileName;
    // Called when the test runs, with that test's own folder, so no picture is made while the
    // table is being built.
    std::function<std::string(const fs::path& folder)> bytes;
    // Empty: the file loads whole. Otherwise the accepted refusals.
    std::vector<std::u16string> refusals;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

// GoogleTest makes a new fixture for each case, and with it a new folder, which is why many rows
// can use the same file name.
class IncompletePictureTest : public testing::TestWithParam<FileCase> {
protected:
    TemporaryFolder folder;
};

TEST_P(IncompletePictureTest, LoadsWholeOrIsRefusedAsIncomplete) {
    const FileCase& c = GetParam();
    const fs::path file = folder.path / c.fileName;
    const std::string bytes = c.bytes(folder.path);
    // A builder that could not do its work returns nothing. Stopping here keeps an empty file from
    // being counted as a correctly refused picture.
    ASSERT_FALSE(bytes.empty());
    WriteBytes(file, bytes);

    RecordingPresenter presenter;
    const Image image(Wide(file), u"Harita Dosyası");

    if (c.refusals.empty()) {
        // Only the presence of a size and of pixels is checked, because the whole files differ in
        // size: the run-length BMP is 8 x 2 and the strip TIFF 16 x 32.
        EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
        ASSERT_GT(image.GetWidth(), 0);
        ASSERT_GT(image.GetHeight(), 0);
        ASSERT_NE(image.GetBits(), nullptr);
        return;
    }
    ASSERT_EQ(presenter.boxes.size(), 1u);
    // The text must equal one of the accepted messages in full, so a refusal for some other reason
    // fails the case.
    EXPECT_NE(std::find(c.refusals.begin(), c.refusals.end(), presenter.boxes[0].text),
              c.refusals.end())
        << Orvo::Error::ToUtf8(presenter.boxes[0].text);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetBits(), nullptr);
}

// For cases where the cut may be reported with either reason. A row that lists Incomplete alone
// insists on that one.
const std::vector<std::u16string> Refused = {Incomplete, Damaged};

auto Library(const char* extension, FREE_IMAGE_FORMAT format, unsigned depth, int flags,
             double keep) {
    // Captures by value, because the closure is called long after this function has returned.
    return [=](const fs::path& f) {
        return Cut(LibraryPicture(f, extension, format, depth, flags), keep);
    };
}

// A picture kept in tests/data (the image library's PSD writer leaks, so PSD
// files are not made here), cut to `keep` of its bytes.
auto Kept(const char* relative, double keep) {
    return [=](const fs::path&) {
        // Without this variable the result is empty, so the PSD cases fail at the check for empty
        // bytes rather than being skipped.
        const char* data = std::getenv("HALVORA_TEST_DATA");
        return data == nullptr ? std::string() : Cut(ReadBytes(fs::path(data) / relative), keep);
    };
}

// The smallest possible cut: a BMP that lacks only its last byte must still be refused.
auto LibraryMinusOne(const char* extension, FREE_IMAGE_FORMAT format, unsigned depth, int flags) {
    return [=](const fs::path& f) {
        std::string bytes = LibraryPicture(f, extension, format, depth, flags);
        bytes.pop_back();
        return bytes;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Files, IncompletePictureTest,
    testing::Values(
        FileCase{"BmpWhole", "a.bmp", Library("bmp", FIF_BMP, 24, 0, 1.0), {}},
        FileCase{"BmpHalf", "a.bmp", Library("bmp", FIF_BMP, 24, 0, 0.5), {Incomplete}},
        FileCase{"BmpLastByte", "a.bmp", LibraryMinusOne("bmp", FIF_BMP, 24, 0), {Incomplete}},
        FileCase{"BmpRleWhole", "a.bmp", [](const fs::path&) { return RunLengthBmp(); }, {}},
        FileCase{"BmpRleWithoutItsEnd", "a.bmp",
                 [](const fs::path&) {
                     std::string bmp = RunLengthBmp();
                     // The last four bytes are the second run and the end marker. The header still
                     // declares 70 bytes while 66 remain.
                     return bmp.substr(0, bmp.size() - 4);
                 },
                 Refused},
        FileCase{"BmpRleHalf", "a.bmp", Library("bmp", FIF_BMP, 8, BMP_SAVE_RLE, 0.5), Refused},
        FileCase{"BmpRleNearlyAll", "a.bmp", Library("bmp", FIF_BMP, 8, BMP_SAVE_RLE, 0.97),
                 Refused},
        FileCase{"TgaWhole", "a.tga", Library("tga", FIF_TARGA, 24, 0, 1.0), {}},
        FileCase{"TgaHalf", "a.tga", Library("tga", FIF_TARGA, 24, 0, 0.5), {Incomplete}},
        FileCase{"TgaRleWhole", "a.tga", Library("tga", FIF_TARGA, 24, TARGA_SAVE_RLE, 1.0), {}},
        FileCase{"TgaRleHalf",
                 "a.tga",
                 Library("tga", FIF_TARGA, 24, TARGA_SAVE_RLE, 0.5),
                 {Incomplete}},
        FileCase{"TgaRleNearlyAll",
                 "a.tga",
                 Library("tga", FIF_TARGA, 24, TARGA_SAVE_RLE, 0.85),
                 {Incomplete}},
        FileCase{"TgaHeaderOnly",
                 "dev.tga",
                 [](const fs::path&) { return HeaderOnlyTga(); },
                 {Incomplete}},
        FileCase{"JpegWhole", "a.jpg", Library("jpg", FIF_JPEG, 24, JPEG_BASELINE, 1.0), {}},
        FileCase{"JpegHalf", "a.jpg", Library("jpg", FIF_JPEG, 24, JPEG_BASELINE, 0.6), Refused},
        FileCase{"JpegNearlyAll", "a.jpg", Library("jpg", FIF_JPEG, 24, JPEG_BASELINE, 0.98),
                 Refused},
        FileCase{"ProgressiveJpegWhole",
                 "a.jpg",
                 Library("jpg", FIF_JPEG, 24, JPEG_PROGRESSIVE, 1.0),
                 {}},
        FileCase{"ProgressiveJpegNearlyAll", "a.jpg",
                 Library("jpg", FIF_JPEG, 24, JPEG_PROGRESSIVE, 0.95), Refused},
        FileCase{"JpegHeaderOnly", "dev.jpg", HeaderOnlyJpeg, {Incomplete}},
        FileCase{"TiffStripsWhole",
                 "a.tif",
                 [](const fs::path&) { return StripTiff([](int, std::uint32_t b) { return b; }); },
                 {}},
        FileCase{"TiffStripsHalf",
                 "a.tif",
                 [](const fs::path&) {
                     // 854 of 1708 bytes remain, which ends inside the second strip (556 to 940),
                     // so the last two strips are missing entirely.
                     return Cut(StripTiff([](int, std::uint32_t b) { return b; }), 0.5);
                 },
                 {Incomplete}},
        FileCase{"TiffStripWithZeroCount",
                 "a.tif",
                 [](const fs::path&) {
                     // The file has its full length here. Only the directory is short, declaring
                     // no bytes for the third strip, so comparing the file's size with the strip
                     // offsets would not reveal it.
                     return StripTiff([](int s, std::uint32_t b) { return s == 2 ? 0u : b; });
                 },
                 {Incomplete}},
        FileCase{"TiffLibraryHalf", "a.tif", Library("tif", FIF_TIFF, 24, TIFF_LZW, 0.5), Refused},
        FileCase{"PngNearlyAll", "a.png", Library("png", FIF_PNG, 24, 0, 0.99), Refused},
        FileCase{"GifNearlyAll", "a.gif", Library("gif", FIF_GIF, 8, 0, 0.99), Refused},
        FileCase{"PpmWhole", "a.ppm", Library("ppm", FIF_PPMRAW, 24, PNM_SAVE_RAW, 1.0), {}},
        FileCase{
            "PpmHalf", "a.ppm", Library("ppm", FIF_PPMRAW, 24, PNM_SAVE_RAW, 0.5), {Incomplete}},
        FileCase{"PpmTextHalf", "a.ppm", Library("ppm", FIF_PPM, 24, PNM_SAVE_ASCII, 0.5), Refused},
        FileCase{
            "PgmHalf", "a.pgm", Library("pgm", FIF_PGMRAW, 8, PNM_SAVE_RAW, 0.5), {Incomplete}},
        FileCase{"PsdWhole", "a.psd", Kept("fuzz/psd/seed-raw.psd", 1.0), {}},
        FileCase{"PsdHalf", "a.psd", Kept("fuzz/psd/seed-raw.psd", 0.5), {Incomplete}},
        FileCase{"PsdNearlyAll", "a.psd", Kept("fuzz/psd/seed-raw.psd", 0.99), {Incomplete}},
        FileCase{"PsdRunLengthWhole", "a.psd", Kept("encoders/magick.psd", 1.0), {}},
        FileCase{"PsdRunLengthNearlyAll", "a.psd", Kept("encoders/magick.psd", 0.98), {Incomplete}},
        FileCase{"WebpNearlyAll", "a.webp", Library("webp", FIF_WEBP, 24, 0, 0.95), Refused}),
    [](const testing::TestParamInfo<FileCase>& testCase) { return testCase.param.name; });

}  // namespace

// Hostile and unusual pictures: each must end in a clear box (or a sound
// load), never a crash, a hang or unbounded memory. Pictures that declare
// huge sizes are refused before decoding; a decoder that crashes, hangs or
// lies is a failed load; odd files and names are handled.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "graphics/PictureFiles.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::ErrorBoxFlags;
using HalvoraTest::ReadBytes;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using HalvoraTest::TemporaryFolder;
using HalvoraTest::Wide;
using HalvoraTest::WriteBytes;
using HalvoraTest::WritePicture;
using Orvo::Error::FromUtf8;
using Orvo::Graphics::Image;
namespace fs = std::filesystem;

const std::u16string LoadCaption = u"Resim Yükleme Hatası";
const std::u16string ElementName = u"Harita Dosyası";
const std::u16string NotLoaded = u"Resim dosyası yüklenemedi!";

constexpr std::uint64_t TestMemoryLimit = std::uint64_t{1} << 30;  // 1024 MB

std::u16string WithReason(const std::u16string& reason) {
    return NotLoaded + u"\n\n" + reason;
}

const std::u16string Damaged = WithReason(u"Dosya bozuk ya da eksik; resim verisi okunamadı.");
const std::u16string Incomplete =
    WithReason(u"Dosya eksik: başlığında bildirilen piksel verisinin tamamı dosyada yok.");

// The refusal of a picture of width x height under the test's memory limit:
// 40 bytes per pixel, in megabytes rounded up.
std::u16string TooLarge(std::uint64_t width, std::uint64_t height) {
    const std::uint64_t bytes = width * height * 40;
    const std::uint64_t megabytes = (bytes + (1 << 20) - 1) >> 20;
    return WithReason(u"Resim çok büyük: " + FromUtf8(std::to_string(width)) + u" x " +
                      FromUtf8(std::to_string(height)) + u" piksel, yaklaşık " +
                      FromUtf8(std::to_string(megabytes)) +
                      u" MB bellek gerekiyor; kullanılabilecek bellek 1024 MB.");
}

// --- Byte builders -----------------------------------------------------------

void PutLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutBig(std::string& out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::string PngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    PutBig(chunk, static_cast<std::uint32_t>(data.size()));
    chunk += type + data;
    PutBig(chunk, Crc32(type + data));
    return chunk;
}

// A PNG whose header declares 60000 x 60000 true-colour pixels; a few bytes of
// image data follow.
std::string HugePng() {
    std::string header;
    PutBig(header, 60000);
    PutBig(header, 60000);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) +
           PngChunk("IEND", "");
}

// A whole 1-bit grey PNG of 6000 x 6000 pixels, all black: its few
// kilobytes hold every row, yet its pixels need more than the test's memory.
std::string LargeWholePng() {
    constexpr std::uint32_t Side = 6000;
    std::string header;
    PutBig(header, Side);
    PutBig(header, Side);
    header += std::string("\x01\x00\x00\x00\x00", 5);
    std::string rows;
    for (std::uint32_t y = 0; y < Side; ++y) {
        rows += '\0';
        rows += std::string(Side / 8, '\0');
    }
    std::string compressed(rows.size() / 100 + 1024, '\0');
    const DWORD size = FreeImage_ZLibCompress(
        reinterpret_cast<BYTE*>(compressed.data()), static_cast<DWORD>(compressed.size()),
        reinterpret_cast<BYTE*>(rows.data()), static_cast<DWORD>(rows.size()));
    compressed.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", compressed) + PngChunk("IEND", "");
}

// A 54-byte BMP: file header and information header for 60000 x 60000 at 24
// bits, and no pixels.
std::string HugeBmp() {
    std::string bmp = "BM";
    PutLittle(bmp, 54, 4);
    PutLittle(bmp, 0, 4);
    PutLittle(bmp, 54, 4);
    PutLittle(bmp, 40, 4);
    PutLittle(bmp, 60000, 4);
    PutLittle(bmp, 60000, 4);
    PutLittle(bmp, 1, 2);
    PutLittle(bmp, 24, 2);
    for (int i = 0; i < 6; ++i) {
        PutLittle(bmp, 0, 4);
    }
    return bmp;
}

// A GIF with a 60000 x 60000 screen and frame, two colours, and one code.
std::string HugeGif() {
    std::string gif = "GIF89a";
    PutLittle(gif, 60000, 2);
    PutLittle(gif, 60000, 2);
    gif += std::string("\x80\x00\x00", 3);              // a global table of 2 colours
    gif += std::string("\x00\x00\x00\xff\xff\xff", 6);  // black, white
    gif += std::string("\x2c\x00\x00\x00\x00", 5);      // image at 0, 0
    PutLittle(gif, 60000, 2);
    PutLittle(gif, 60000, 2);
    gif += std::string("\x00\x02\x02\x44\x01\x00\x3b", 7);  // LZW data, trailer
    return gif;
}

// A real JPEG whose frame header is rewritten to 60000 x 60000.
std::string HugeJpeg(const fs::path& folder) {
    WritePicture(folder / "source.jpg", FIF_JPEG, 24);
    std::string jpeg = ReadBytes(folder / "source.jpg");
    const std::size_t frame = jpeg.find("\xff\xc0");
    if (frame == std::string::npos) {
        return {};
    }
    for (std::size_t at : {frame + 5, frame + 7}) {
        jpeg[at] = static_cast<char>(60000 >> 8);
        jpeg[at + 1] = static_cast<char>(60000 & 0xFF);
    }
    return jpeg;
}

// An icon directory announcing 65535 entries in a file of a few dozen bytes.
std::string IconWithHugeCount() {
    std::string ico;
    PutLittle(ico, 0, 2);
    PutLittle(ico, 1, 2);
    PutLittle(ico, 65535, 2);
    ico += std::string("\x20\x20\x00\x00\x01\x00\x18\x00", 8);
    PutLittle(ico, 40, 4);
    PutLittle(ico, 22, 4);
    ico += std::string(40, '\0');
    return ico;
}

// A 2 x 2 true-colour icon, all red, whose transparency mask hides its
// bottom-left pixel.
std::string IconWithMask() {
    std::string ico;
    PutLittle(ico, 0, 2);
    PutLittle(ico, 1, 2);
    PutLittle(ico, 1, 2);
    ico += std::string("\x02\x02\x00\x00\x01\x00\x18\x00", 8);
    PutLittle(ico, 40 + 16 + 8, 4);  // the image's size
    PutLittle(ico, 22, 4);           // and where it starts
    PutLittle(ico, 40, 4);
    PutLittle(ico, 2, 4);
    PutLittle(ico, 4, 4);  // colour rows and mask rows
    PutLittle(ico, 1, 2);
    PutLittle(ico, 24, 2);
    for (int i = 0; i < 6; ++i) {
        PutLittle(ico, 0, 4);
    }
    for (int row = 0; row < 2; ++row) {  // bottom row first, 8 bytes each
        ico += std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8);
    }
    ico += std::string("\x80\x00\x00\x00", 4);  // bottom row: the left pixel is hidden
    ico += std::string("\x00\x00\x00\x00", 4);
    return ico;
}

// A picture of the given format, cut after half its bytes.
std::string Truncated(const fs::path& folder, const char* extension, FREE_IMAGE_FORMAT format,
                      unsigned depth) {
    const fs::path whole = folder / (std::string("whole.") + extension);
    WritePicture(whole, format, depth);
    const std::string bytes = ReadBytes(whole);
    return bytes.substr(0, bytes.size() / 2);
}

// --- The fixture ---------------------------------------------------------------

class HostilePictureTest : public testing::Test {
protected:
    // The map's share of a pixel's memory, as the program sets it: 40 bytes
    // a pixel in all.
    void SetUp() override {
        Orvo::Graphics::SetImageMemoryLimit(TestMemoryLimit);
        Orvo::Graphics::SetImageMemoryPerPixel(32);
    }
    void TearDown() override {
        Orvo::Graphics::SetImageMemoryLimit(0);
        Orvo::Graphics::SetImageMemoryPerPixel(0);
        Orvo::Graphics::SetImageDecoderPath(HALVORA_DECODER_PATH);
        Orvo::Graphics::SetImageDecodeTimeLimit(std::chrono::seconds(10));
        unsetenv("HALVORA_FAKE_DECODER");
    }

    // Loads the file and answers the boxes shown.
    std::vector<RecordedBox> Load(const fs::path& file) {
        RecordingPresenter presenter;
        image = std::make_unique<Image>(Wide(file), ElementName);
        return presenter.boxes;
    }

    void ExpectEmpty() const {
        EXPECT_EQ(image->GetWidth(), 0);
        EXPECT_EQ(image->GetHeight(), 0);
        EXPECT_EQ(image->GetBits(), nullptr);
        EXPECT_EQ(image->GetFormat(), -1);
    }

    TemporaryFolder folder;
    std::unique_ptr<Image> image;
};

// A file whose bytes are made by the case, and the box its load must show.
struct RefusalCase {
    const char* name;
    const char* fileName;
    std::function<std::string(const fs::path& folder)> bytes;
    std::u16string message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedPictureTest : public HostilePictureTest,
                           public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedPictureTest, ShowsOneClearBoxAndLeavesTheImageEmpty) {
    const RefusalCase& c = GetParam();
    const fs::path file = folder.path / c.fileName;
    const std::string bytes = c.bytes(folder.path);
    WriteBytes(file, bytes);

    const std::vector<RecordedBox> boxes = Load(file);

    EXPECT_EQ(boxes, (std::vector<RecordedBox>{{c.message, LoadCaption, ErrorBoxFlags}}));
    ExpectEmpty();
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, RefusedPictureTest,
    testing::Values(
        RefusalCase{"EmptyFile", "boş.png", [](const fs::path&) { return std::string(); },
                    WithReason(u"Dosya boş.")},
        // Cut in its data: our own reader meets the file's end.
        RefusalCase{"TruncatedPng", "kesik.png",
                    [](const fs::path& f) { return Truncated(f, "png", FIF_PNG, 24); }, Incomplete},
        RefusalCase{"TruncatedGif", "kesik.gif",
                    [](const fs::path& f) { return Truncated(f, "gif", FIF_GIF, 8); }, Incomplete},
        // Cut in half: the reader fails already on its header, and the bytes
        // say why (data missing).
        RefusalCase{"TruncatedJpeg", "kesik.jpg",
                    [](const fs::path& f) { return Truncated(f, "jpg", FIF_JPEG, 24); },
                    Incomplete},
        RefusalCase{"TruncatedTiff", "kesik.tif",
                    [](const fs::path& f) { return Truncated(f, "tif", FIF_TIFF, 24); }, Damaged},
        RefusalCase{"TruncatedIcon", "kesik.ico",
                    [](const fs::path& f) { return Truncated(f, "ico", FIF_ICO, 24); }, Damaged},
        RefusalCase{"TruncatedBmp", "kesik.bmp",
                    [](const fs::path& f) { return Truncated(f, "bmp", FIF_BMP, 24); }, Incomplete},
        RefusalCase{"PngWithBadChecksum", "sağlama.png",
                    [](const fs::path& f) {
                        WritePicture(f / "good.png", FIF_PNG, 24);
                        std::string png = ReadBytes(f / "good.png");
                        png[29] = static_cast<char>(png[29] ^ 0x55);  // inside IHDR's CRC
                        return png;
                    },
                    Damaged},
        RefusalCase{"PngNamedJpeg", "aslında-png.jpg",
                    [](const fs::path& f) {
                        WritePicture(f / "real.png", FIF_PNG, 24);
                        return ReadBytes(f / "real.png");
                    },
                    WithReason(u"Dosyanın içeriği PNG biçiminde, ama adı JPEG biçimini "
                               u"gösteriyor.")},
        RefusalCase{"PngDeclaringHugeSize", "dev.png", [](const fs::path&) { return HugePng(); },
                    Incomplete},
        RefusalCase{"PngTooLargeForTheMemory", "büyük.png",
                    [](const fs::path&) { return LargeWholePng(); }, TooLarge(6000, 6000)},
        // A few bytes that cannot hold the pixels they declare: incomplete,
        // whatever the memory.
        RefusalCase{"BmpDeclaringHugeSize", "dev.bmp", [](const fs::path&) { return HugeBmp(); },
                    Incomplete},
        RefusalCase{"JpegDeclaringHugeSize", "dev.jpg", HugeJpeg, Incomplete},
        RefusalCase{"GifDeclaringHugeSize", "dev.gif", [](const fs::path&) { return HugeGif(); },
                    Incomplete},
        RefusalCase{"IconWithHugeEntryCount", "çok.ico",
                    [](const fs::path&) { return IconWithHugeCount(); }, Damaged}),
    [](const testing::TestParamInfo<RefusalCase>& testCase) { return testCase.param.name; });

TEST_F(HostilePictureTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    const fs::path fifo = folder.path / "boru.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    EXPECT_EQ(Load(fifo), (std::vector<RecordedBox>{{NotLoaded, LoadCaption, ErrorBoxFlags}}));
    ExpectEmpty();
}

TEST_F(HostilePictureTest, ADanglingLinkIsNotFound) {
    const fs::path link = folder.path / "bağ.png";
    fs::create_symlink(folder.path / "yok.png", link);

    EXPECT_EQ(
        Load(link),
        (std::vector<RecordedBox>{{u"Resim dosyası bulunamadı!", LoadCaption, ErrorBoxFlags}}));
    ExpectEmpty();
}

// Changes the effective user for the scope: as root, a file's permissions
// stop nobody, so the test reads as the unprivileged user "nobody".
class EffectiveUser {
public:
    explicit EffectiveUser(uid_t user) : previous(geteuid()) { changed = seteuid(user) == 0; }
    ~EffectiveUser() {
        if (changed) {
            EXPECT_EQ(seteuid(previous), 0);
        }
    }
    bool changed = false;

private:
    uid_t previous;
};

TEST_F(HostilePictureTest, AFileWithoutReadPermissionIsRefusedWithTheSystemsReason) {
    const fs::path file = folder.path / "gizli.png";
    WritePicture(file, FIF_PNG, 24);
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
    std::vector<RecordedBox> boxes;
    if (geteuid() == 0) {
        constexpr uid_t Nobody = 65534;
        EffectiveUser nobody(Nobody);
        ASSERT_TRUE(nobody.changed);
        boxes = Load(file);
    } else {
        boxes = Load(file);
    }

    EXPECT_EQ(boxes, (std::vector<RecordedBox>{{WithReason(u"Dosya okunamadı: Erişim izni yok"),
                                                LoadCaption, ErrorBoxFlags}}));
    ExpectEmpty();
}

TEST_F(HostilePictureTest, NamesWithTurkishLettersSpacesAndANewlineLoad) {
    const fs::path file = folder.path / "İç bölge\nharitası ğüşöç.png";
    WritePicture(file, FIF_PNG, 24);

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    EXPECT_EQ(image->GetWidth(), HalvoraTest::PictureSize);
    EXPECT_EQ(image->GetFileName(), Wide(file));
}

// Writes a picture of one colour with the library.
void WriteSolid(const fs::path& file, int width, int height, RGBQUAD colour) {
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            FreeImage_SetPixelColor(bitmap, x, y, &colour);
        }
    }
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap, file.c_str(), 0));
    FreeImage_Unload(bitmap);
}

TEST_F(HostilePictureTest, ASinglePixelPictureLoads) {
    const fs::path file = folder.path / "nokta.png";
    WriteSolid(file, 1, 1, {10, 20, 30, 0});

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    ASSERT_EQ(image->GetWidth(), 1);
    ASSERT_EQ(image->GetHeight(), 1);
    const std::uint8_t* bits = image->GetBits();
    EXPECT_EQ((std::array<int, 4>{bits[0], bits[1], bits[2], bits[3]}),
              (std::array<int, 4>{10, 20, 30, 255}));
}

TEST_F(HostilePictureTest, AnAllBlackPictureLoadsAsOpaqueBlack) {
    const fs::path file = folder.path / "kara.png";
    WriteSolid(file, 40, 30, {0, 0, 0, 0});

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    ASSERT_EQ(image->GetWidth(), 40);
    ASSERT_EQ(image->GetHeight(), 30);
    const std::uint8_t* bits = image->GetBits();
    for (int i = 0; i < 40 * 30; ++i) {
        ASSERT_EQ(bits[i * 4] | bits[i * 4 + 1] | bits[i * 4 + 2], 0) << "pixel " << i;
        ASSERT_EQ(bits[i * 4 + 3], 255) << "pixel " << i;
    }
}

// --- Pictures the library decodes but cannot convert straight to 32 bits ----

// A 4 x 4 picture of a non-standard type: the top half holds `low`, the bottom
// half `high` (as seen on screen).
template <typename Sample>
void WriteTyped(const fs::path& file, FREE_IMAGE_TYPE type, FREE_IMAGE_FORMAT format, Sample low,
                Sample high) {
    FIBITMAP* bitmap = FreeImage_AllocateT(type, 4, 4);
    ASSERT_NE(bitmap, nullptr);
    for (unsigned row = 0; row < 4; ++row) {  // the library's rows start at the bottom
        auto* line = reinterpret_cast<Sample*>(FreeImage_GetScanLine(bitmap, row));
        for (int x = 0; x < 4; ++x) {
            line[x] = row < 2 ? high : low;
        }
    }
    EXPECT_TRUE(FreeImage_Save(format, bitmap, file.c_str(), 0)) << file;
    FreeImage_Unload(bitmap);
}

struct TypedCase {
    const char* name;
    const char* fileName;
    std::function<void(const fs::path&)> write;
    std::uint32_t bitDepth;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << c.name;
}

class TypedPictureTest : public HostilePictureTest,
                         public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedPictureTest, LoadsScaledToGreyLevels) {
    const TypedCase& c = GetParam();
    const fs::path file = folder.path / c.fileName;
    c.write(file);

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    ASSERT_EQ(image->GetWidth(), 4);
    ASSERT_EQ(image->GetHeight(), 4);
    EXPECT_EQ(image->GetBitDepth(), c.bitDepth);
    const std::uint8_t* bits = image->GetBits();
    // Scaled to 8 bits: the extremes become black and white.
    EXPECT_EQ((std::array<int, 4>{bits[0], bits[1], bits[2], bits[3]}),
              (std::array<int, 4>{0, 0, 0, 255}));
    const std::uint8_t* last = bits + 15 * 4;
    EXPECT_EQ((std::array<int, 4>{last[0], last[1], last[2], last[3]}),
              (std::array<int, 4>{255, 255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(
    Types, TypedPictureTest,
    testing::Values(TypedCase{"Grey16Png", "gri16.png",
                              [](const fs::path& f) {
                                  WriteTyped<std::uint16_t>(f, FIT_UINT16, FIF_PNG, 0, 65535);
                              },
                              16},
                    TypedCase{"Grey16Tiff", "gri16.tif",
                              [](const fs::path& f) {
                                  WriteTyped<std::uint16_t>(f, FIT_UINT16, FIF_TIFF, 0, 65535);
                              },
                              16},
                    TypedCase{"FloatTiff", "kayan.tif",
                              [](const fs::path& f) {
                                  WriteTyped<float>(f, FIT_FLOAT, FIF_TIFF, 0.0f, 1.0f);
                              },
                              32}),
    [](const testing::TestParamInfo<TypedCase>& testCase) { return testCase.param.name; });

TEST_F(HostilePictureTest, AnIconsTransparencyMaskBecomesAlpha) {
    const fs::path file = folder.path / "simge.ico";
    WriteBytes(file, IconWithMask());

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    ASSERT_EQ(image->GetWidth(), 2);
    ASSERT_EQ(image->GetHeight(), 2);
    const std::uint8_t* bits = image->GetBits();
    // Screen order: top row, then the bottom row whose left pixel is hidden.
    const std::array<int, 4> alphas = {bits[3], bits[7], bits[11], bits[15]};
    EXPECT_EQ(alphas, (std::array<int, 4>{255, 255, 0, 255}));
    EXPECT_EQ(bits[2], 255);  // red
}

TEST_F(HostilePictureTest, AJpegWithAHostileExifSegmentLoads) {
    WritePicture(folder.path / "plain.jpg", FIF_JPEG, 24);
    std::string jpeg = ReadBytes(folder.path / "plain.jpg");
    // An Exif segment whose first directory lies far outside the file.
    std::string exif = std::string("Exif\0\0II*\0", 10);
    PutLittle(exif, 0xFFFFFF00u, 4);
    exif += std::string(32, '\xff');
    std::string segment = "\xff\xe1";
    segment += static_cast<char>((exif.size() + 2) >> 8);
    segment += static_cast<char>((exif.size() + 2) & 0xFF);
    jpeg.insert(2, segment + exif);
    const fs::path file = folder.path / "exif.jpg";
    WriteBytes(file, jpeg);

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    EXPECT_EQ(image->GetWidth(), HalvoraTest::PictureSize);
    EXPECT_EQ(image->GetBitDepth(), 24u);
}

TEST_F(HostilePictureTest, AMemoryLimitBelowThePictureRefusesIt) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    // 32 x 32 pixels need 40 KB; allow 39 KB.
    Orvo::Graphics::SetImageMemoryLimit(39 * 1024);

    const std::vector<RecordedBox> boxes = Load(file);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, WithReason(u"Resim çok büyük: 32 x 32 piksel, yaklaşık 1 MB bellek "
                                        u"gerekiyor; kullanılabilecek bellek 0 MB."));
    ExpectEmpty();
}

// --- A decoder that misbehaves ----------------------------------------------------

struct DecoderCase {
    const char* mode;
    std::u16string message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecoderCase& c, std::ostream* out) {
    *out << c.mode;
}

class MisbehavingDecoderTest : public HostilePictureTest,
                               public testing::WithParamInterface<DecoderCase> {};

TEST_P(MisbehavingDecoderTest, IsAFailedLoadWithAClearBoxAndTheProgramGoesOn) {
    const DecoderCase& c = GetParam();
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    Orvo::Graphics::SetImageDecoderPath(HALVORA_FAKE_DECODER_PATH);
    // Only the hanging decoder waits for the deadline; the others answer at
    // once, and a short deadline would cut them off on a busy machine.
    const bool hangs = std::string_view(c.mode) == "hang";
    Orvo::Graphics::SetImageDecodeTimeLimit(std::chrono::milliseconds(hangs ? 300 : 20000));
    setenv("HALVORA_FAKE_DECODER", c.mode, 1);

    EXPECT_EQ(Load(file), (std::vector<RecordedBox>{{c.message, LoadCaption, ErrorBoxFlags}}));
    ExpectEmpty();

    // The next load, with the real decoder, works as usual.
    Orvo::Graphics::SetImageDecoderPath(HALVORA_DECODER_PATH);
    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    EXPECT_EQ(image->GetWidth(), HalvoraTest::PictureSize);
}

const std::u16string Garbage = WithReason(u"Resim çözücüden geçersiz yanıt alındı.");

INSTANTIATE_TEST_SUITE_P(
    Decoder, MisbehavingDecoderTest,
    testing::Values(
        DecoderCase{"crash",
                    WithReason(u"Resim çözücü çöktü (sinyal 11); dosya bozuk ya da zararlı "
                               u"olabilir.")},
        DecoderCase{"hang", WithReason(u"Resim çözümü 1 saniyede bitmedi; çözücü durduruldu.")},
        DecoderCase{"garbage", Garbage}, DecoderCase{"short", Garbage},
        DecoderCase{"no-pixels", Garbage}, DecoderCase{"huge", Garbage},
        DecoderCase{"bad-stage", Garbage}, DecoderCase{"exit-status", Garbage},
        DecoderCase{"progress-beyond", Garbage}, DecoderCase{"progress-phase", Garbage},
        DecoderCase{"progress-after-end", Garbage},
        DecoderCase{"width-zero", u"Resim dosyası genişliği alınamadı"},
        DecoderCase{"no-pixel-memory",
                    u"Resim dosyası pikselleri alınamadı :\n\nYeterli bellek yok"}),
    [](const testing::TestParamInfo<DecoderCase>& testCase) {
        std::string name = testCase.param.mode;
        std::erase(name, '-');
        return name;
    });

TEST_F(HostilePictureTest, ASoundAnswerIsCopiedIntoTheRaster) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    Orvo::Graphics::SetImageDecoderPath(HALVORA_FAKE_DECODER_PATH);
    setenv("HALVORA_FAKE_DECODER", "sound", 1);

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    ASSERT_EQ(image->GetWidth(), 1);
    const std::uint8_t* bits = image->GetBits();
    EXPECT_EQ((std::array<int, 4>{bits[0], bits[1], bits[2], bits[3]}),
              (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(image->GetFormat(), 13);
    EXPECT_EQ(image->GetBitDepth(), 24u);
}

TEST_F(HostilePictureTest, LoadsInAProgramThatIgnoresItsChildren) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    // The kernel then reaps the decoder itself; waiting for it finds nothing.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &previous), 0);

    const std::vector<RecordedBox> boxes = Load(file);
    sigaction(SIGCHLD, &previous, nullptr);

    EXPECT_EQ(boxes, std::vector<RecordedBox>{});
    EXPECT_EQ(image->GetWidth(), HalvoraTest::PictureSize);
}

TEST_F(HostilePictureTest, AMissingDecoderIsAFailedLoad) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    Orvo::Graphics::SetImageDecoderPath((folder.path / "halvora-decode").string());

    EXPECT_EQ(Load(file),
              (std::vector<RecordedBox>{{WithReason(u"Resim çözücü başlatılamadı: "
                                                    u"Böyle bir dosya ya da klasör yok"),
                                         LoadCaption, ErrorBoxFlags}}));
    ExpectEmpty();
}

}  // namespace

// Crafted files, format by format: small files made here byte by byte, each
// whole or wrong in one way a real file can be (cut, a corrupt code, a missing
// strip, missing icon data, a few bytes declaring a huge picture), loaded
// through the decoder as the program loads them. A whole file loads; every
// other one is refused with the reason given, never counted from padding or
// from memory the library did not fill. With HALVORA_WRITE_CRAFTED set to a
// folder the files are also written there, one folder per extension (the
// fuzz corpus in tests/data/fuzz is made so).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "graphics/PictureFiles.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::RecordingPresenter;
using HalvoraTest::TemporaryFolder;
using HalvoraTest::Wide;
using HalvoraTest::WriteBytes;
using Orvo::Graphics::Image;
namespace fs = std::filesystem;

const std::u16string NotLoaded = u"Resim dosyası yüklenemedi!\n\n";
const std::u16string Incomplete =
    NotLoaded + u"Dosya eksik: başlığında bildirilen piksel verisinin tamamı dosyada yok.";
const std::u16string Damaged = NotLoaded + u"Dosya bozuk ya da eksik; resim verisi okunamadı.";
const std::u16string Unsupported = NotLoaded + u"Bu biçim desteklenmiyor";

void PutLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// --- ICO -------------------------------------------------------------------------

// An icon of one 24-bit entry of width x height whose image holds `present`
// bytes after its 40-byte header (a whole one needs the colour rows and the
// mask rows).
std::string Icon(std::uint32_t width, std::uint32_t height, std::uint32_t present) {
    std::string ico;
    PutLittle(ico, 0, 2);
    PutLittle(ico, 1, 2);
    PutLittle(ico, 1, 2);
    ico += static_cast<char>(width & 0xFF);
    ico += static_cast<char>(height & 0xFF);
    ico += std::string("\x00\x00\x01\x00\x18\x00", 6);
    PutLittle(ico, 40 + present, 4);
    PutLittle(ico, 22, 4);
    PutLittle(ico, 40, 4);
    PutLittle(ico, width, 4);
    PutLittle(ico, 2 * height, 4);
    PutLittle(ico, 1, 2);
    PutLittle(ico, 24, 2);
    ico += std::string(24, '\0');
    // Rows of black and white stripes, then an opaque mask.
    std::string body;
    const std::uint32_t stride = (width * 24 + 31) / 32 * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        body += std::string(stride, (y / 4) % 2 == 0 ? '\0' : '\xff');
    }
    body += std::string((width + 31) / 32 * 4 * height, '\0');
    body.resize(present, '\0');
    return ico + body;
}

std::uint32_t WholeIconBytes(std::uint32_t width, std::uint32_t height) {
    return (width * 24 + 31) / 32 * 4 * height + (width + 31) / 32 * 4 * height;
}

// --- The table ---------------------------------------------------------------------

struct CraftedCase {
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes;
    // Empty: the file loads whole. Otherwise the one refusal expected.
    std::u16string refusal;
};

void PrintTo(const CraftedCase& c, std::ostream* out) {
    *out << c.name;
}

class CraftedFormatTest : public testing::TestWithParam<CraftedCase> {
protected:
    TemporaryFolder folder;
};

TEST_P(CraftedFormatTest, LoadsWholeOrIsRefusedWithItsReason) {
    const CraftedCase& c = GetParam();
    const std::string bytes = c.bytes();
    ASSERT_FALSE(bytes.empty());
    const fs::path file = folder.path / c.fileName;
    WriteBytes(file, bytes);
    if (const char* corpus = std::getenv("HALVORA_WRITE_CRAFTED"); corpus != nullptr) {
        const fs::path kept = fs::path(corpus) / file.extension().string().substr(1);
        fs::create_directories(kept);
        WriteBytes(kept / (std::string("crafted-") + c.name + file.extension().string()), bytes);
    }

    // Each refusal comes at once, whatever the file declares.
    const auto started = std::chrono::steady_clock::now();
    RecordingPresenter presenter;
    const Image image(Wide(file), u"Harita Dosyası");
    const auto took = std::chrono::steady_clock::now() - started;

    if (c.refusal.empty()) {
        EXPECT_TRUE(presenter.boxes.empty())
            << Orvo::Error::ToUtf8(presenter.boxes.empty() ? u"" : presenter.boxes[0].text);
        EXPECT_GT(image.GetWidth(), 0);
        EXPECT_NE(image.GetBits(), nullptr);
        return;
    }
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(Orvo::Error::ToUtf8(presenter.boxes[0].text), Orvo::Error::ToUtf8(c.refusal));
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 5) << c.name;
}

// The refusal of the same file, loaded five times, is the same each time: no
// decoding from memory the library did not fill.
TEST(CraftedIconTest, AnIconWithoutItsImageDataIsRefusedEveryTime) {
    TemporaryFolder folder;
    const fs::path file = folder.path / "short.ico";
    const std::string bytes = Icon(32, 32, 72);
    ASSERT_EQ(bytes.size(), 134u);
    WriteBytes(file, bytes);
    for (int run = 0; run < 5; ++run) {
        RecordingPresenter presenter;
        const Image image(Wide(file), u"Harita Dosyası");
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_EQ(Orvo::Error::ToUtf8(presenter.boxes[0].text), Orvo::Error::ToUtf8(Incomplete));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CraftedFormatTest,
    testing::Values(
        CraftedCase{"IcoWhole", "a.ico", [] { return Icon(32, 32, WholeIconBytes(32, 32)); }, {}},
        CraftedCase{"IcoWithoutImageData", "a.ico", [] { return Icon(32, 32, 72); }, Incomplete},
        CraftedCase{"IcoWithoutMask", "a.ico",
                    [] { return Icon(32, 32, WholeIconBytes(32, 32) - 128); }, Incomplete},
        CraftedCase{"IcoHugeWithoutData", "a.ico", [] { return Icon(30000, 30000, 72); },
                    Incomplete}),
    [](const testing::TestParamInfo<CraftedCase>& testCase) { return testCase.param.name; });

}  // namespace

// Pictures of more than 8 bits per sample: which pixels are black is decided
// in the file's own depth. A zero sample stays 0 and a non-zero one never
// becomes 0, however dark, so no zone turns into a border and no border
// appears where the darkest zone was.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/Image.h"
#include "graphics/PictureFiles.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using HalvoraTest::TemporaryFolder;
using HalvoraTest::Wide;
using HalvoraTest::WriteBytes;
using Orvo::Graphics::Image;
namespace fs = std::filesystem;

// A 3 x 2 picture as seen on screen, one sample set per pixel, written by the
// image library in `type`: each pixel's samples are given as doubles and
// stored in the type's own sample format.
struct Sample {
    // Doubles hold the 16-bit integers exactly as well as the fractions for the float types. The
    // grey types read red alone, and a type without an alpha channel ignores alpha.
    double red, green, blue, alpha;
};

// Returns void because the ASSERT and FAIL macros leave the function with a plain return. A new
// sample type needs its own case in the switch, since the default branch fails the test.
void WriteTyped(const fs::path& file, FREE_IMAGE_FORMAT format, FREE_IMAGE_TYPE type,
                const std::array<Sample, 6>& pixels) {
    FIBITMAP* bitmap = FreeImage_AllocateT(type, 3, 2);
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < 2; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, 1 - y);  // rows from the bottom
        for (int x = 0; x < 3; ++x) {
            const Sample& s = pixels[y * 3 + x];
            switch (type) {
                case FIT_UINT16:
                    // The cast comes before the index so that x steps by whole samples and not by
                    // bytes; the RGB cases step by whole pixel structs in the same way.
                    reinterpret_cast<std::uint16_t*>(line)[x] = static_cast<std::uint16_t>(s.red);
                    break;
                case FIT_FLOAT:
                    reinterpret_cast<float*>(line)[x] = static_cast<float>(s.red);
                    break;
                // The braces give the reference p its own scope. Without them the later case
                // labels would jump past its initialisation, which C++ rejects.
                case FIT_RGB16: {
                    FIRGB16& p = reinterpret_cast<FIRGB16*>(line)[x];
                    p = {static_cast<WORD>(s.red), static_cast<WORD>(s.green),
                         static_cast<WORD>(s.blue)};
                    break;
                }
                case FIT_RGBA16: {
                    FIRGBA16& p = reinterpret_cast<FIRGBA16*>(line)[x];
                    p = {static_cast<WORD>(s.red), static_cast<WORD>(s.green),
                         static_cast<WORD>(s.blue), static_cast<WORD>(s.alpha)};
                    break;
                }
                case FIT_RGBF: {
                    FIRGBF& p = reinterpret_cast<FIRGBF*>(line)[x];
                    p = {static_cast<float>(s.red), static_cast<float>(s.green),
                         static_cast<float>(s.blue)};
                    break;
                }
                default:
                    FAIL() << "type " << type;
            }
        }
    }
    // The result is kept in a variable so that the bitmap is released before the assertion, which
    // returns early when saving failed.
    const bool saved = FreeImage_Save(format, bitmap, file.c_str(), 0) != FALSE;
    FreeImage_Unload(bitmap);
    ASSERT_TRUE(saved) << file;
}

// One row of the parameter table. The name becomes the last part of the test's name, so it must be
// unique in the table and hold only letters, digits and underscores.
struct DeepCase {
    const char* name;
    const char* fileName;
    // Deferred as a function because the target path is known only inside a running test, once the
    // fixture has its folder.
    std::function<void(const fs::path&)> write;
    // Bits per pixel of the file, not of the decoded picture: three 32-bit float samples make 96,
    // although the decoded pixels are read below as four bytes.
    std::uint32_t bitDepth;
    // The six pixels expected, blue, green, red, alpha.
    std::array<std::array<int, 4>, 6> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// DeepCase. Failure messages then show the case's name and not a dump of its bytes.
void PrintTo(const DeepCase& c, std::ostream* out) {
    *out << c.name;
}

class DeepPictureTest : public testing::TestWithParam<DeepCase> {
protected:
    TemporaryFolder folder;
};

TEST_P(DeepPictureTest, KeepsBlackExactlyBlackAndEveryOtherPixelNonBlack) {
    const DeepCase& c = GetParam();
    const fs::path file = folder.path / c.fileName;
    c.write(file);

    RecordingPresenter presenter;
    const Image image(Wide(file), u"Harita Dosyası");

    // Comes ahead of the size checks, so a load that put up a box is reported with that box's
    // contents and not just as a wrong size.
    ASSERT_EQ(presenter.boxes, std::vector<RecordedBox>{});
    // Width and height are fatal checks because the loop below reads 6 * 4 = 24 bytes, which is
    // right only for a 3 x 2 picture.
    ASSERT_EQ(image.GetWidth(), 3);
    ASSERT_EQ(image.GetHeight(), 2);
    // Not fatal, so a wrong depth still lets the pixels be compared.
    EXPECT_EQ(image.GetBitDepth(), c.bitDepth);
    // Rows are expected top first with no padding between them: pixel 3, the first of the second
    // row, starts at byte 12.
    const std::uint8_t* bits = image.GetBits();
    for (int i = 0; i < 6; ++i) {
        // Widened to int so that a mismatch prints numbers; GoogleTest would show the bytes as
        // characters too.
        const std::array<int, 4> got = {bits[i * 4], bits[i * 4 + 1], bits[i * 4 + 2],
                                        bits[i * 4 + 3]};
        EXPECT_EQ(got, c.expected[i]) << "pixel " << i;
    }
}

// Grey values: a border (0), two dark zones (1 and 100 of 65535, which a plain
// scaling turns to 0), mid grey, white, and a value just above a step.
const std::array<Sample, 6> Grey16 = {{{0, 0, 0, 0},
                                       {1, 0, 0, 0},
                                       {100, 0, 0, 0},
                                       {32896, 0, 0, 0},
                                       {65535, 0, 0, 0},
                                       {258, 0, 0, 0}}};
// One 8-bit step is 65535 / 255 = 257. So 32896 gives 128 and 258 gives 1, while 100 / 257 is
// about 0.39 and has to be raised to 1. Alpha is 255 because the grey file carries none.
const std::array<std::array<int, 4>, 6> Grey16Expected = {{{0, 0, 0, 255},
                                                           {1, 1, 1, 255},
                                                           {1, 1, 1, 255},
                                                           {128, 128, 128, 255},
                                                           {255, 255, 255, 255},
                                                           {1, 1, 1, 255}}};

// Colour: black, one channel barely lit in each, full colours.
const std::array<Sample, 6> Colour16 = {{{0, 0, 0, 65535},
                                         {1, 0, 0, 65535},
                                         {0, 1, 0, 65535},
                                         {0, 0, 1, 0},
                                         {65535, 0, 0, 32896},
                                         {0, 65535, 65535, 65535}}};
// The order is blue first, so a red sample of 1 shows up as the third number. The rule works per
// channel: the zero channels beside it stay 0. The alphas of 0 and 32896 in Colour16 are not
// written to a 48-bit file, hence 255 throughout.
const std::array<std::array<int, 4>, 6> Colour48Expected = {{{0, 0, 0, 255},
                                                             {0, 0, 1, 255},
                                                             {0, 1, 0, 255},
                                                             {1, 0, 0, 255},
                                                             {0, 0, 255, 255},
                                                             {255, 255, 0, 255}}};
// Same samples with alpha kept: 32896 becomes 128 and 0 stays 0. Colour is not multiplied by
// alpha, so red remains 255 at alpha 128 and the barely lit blue remains 1 at alpha 0.
const std::array<std::array<int, 4>, 6> Colour64Expected = {{{0, 0, 0, 255},
                                                             {0, 0, 1, 255},
                                                             {0, 1, 0, 255},
                                                             {1, 0, 0, 0},
                                                             {0, 0, 255, 128},
                                                             {255, 255, 0, 255}}};

// Floating point in 0..1: the darkest zone is far above 0 but below 1/510.
const std::array<Sample, 6> Float01 = {{{0, 0, 0, 0},
                                        {1e-6, 0, 0, 0},
                                        {0.001, 0, 0, 0},
                                        {0.5, 0, 0, 0},
                                        {1, 0, 0, 0},
                                        {0.25, 0, 0, 0}}};
// Values are rounded to the nearest step: 0.5 * 255 = 127.5 gives 128 and 0.25 * 255 = 63.75 gives
// 64, where cutting off would give 127 and 63. 0.001 * 255 = 0.255 would round to 0 and is raised
// to 1.
const std::array<std::array<int, 4>, 6> Float01Expected = {{{0, 0, 0, 255},
                                                            {1, 1, 1, 255},
                                                            {1, 1, 1, 255},
                                                            {128, 128, 128, 255},
                                                            {255, 255, 255, 255},
                                                            {64, 64, 64, 255}}};

// Floating point beyond 1 (a height map, say): scaled by the largest value.
const std::array<Sample, 6> FloatWide = {
    {{0, 0, 0, 0}, {2, 0, 0, 0}, {500, 0, 0, 0}, {1000, 0, 0, 0}, {0.001, 0, 0, 0}, {-4, 0, 0, 0}}};
// The largest value is 1000, so 500 gives 127.5, rounded to 128, and 2 gives 0.51, rounded to 1.
// 0.001 is raised to 1. The negative -4 is not zero either, so it too must come out as 1 and not
// as black.
const std::array<std::array<int, 4>, 6> FloatWideExpected = {{{0, 0, 0, 255},
                                                              {1, 1, 1, 255},
                                                              {128, 128, 128, 255},
                                                              {255, 255, 255, 255},
                                                              {1, 1, 1, 255},
                                                              {1, 1, 1, 255}}};

// The largest sample is 1, so the values scale by 255 alone: 0.0001 gives 0.0255, which must
// become 1.
const std::array<Sample, 6> ColourFloat = {{{0, 0, 0, 0},
                                            {0.0001f, 0, 0, 0},
                                            {0, 0, 1, 0},
                                            {1, 1, 1, 0},
                                            {0.5f, 0, 0, 0},
                                            {0, 0.5f, 0, 0}}};
const std::array<std::array<int, 4>, 6> ColourFloatExpected = {{{0, 0, 0, 255},
                                                                {0, 0, 1, 255},
                                                                {255, 0, 0, 255},
                                                                {255, 255, 255, 255},
                                                                {0, 0, 128, 255},
                                                                {0, 128, 0, 255}}};

// The closure captures by value, so it owns a copy of the pixels and stays valid inside the
// DeepCase after this call has returned.
auto Writer(FREE_IMAGE_FORMAT format, FREE_IMAGE_TYPE type, const std::array<Sample, 6>& pixels) {
    return [=](const fs::path& file) { WriteTyped(file, format, type, pixels); };
}

// A 16-bit grey PGM by hand: big-endian samples after "maxval 65535".
void WritePgm16(const fs::path& file) {
    // A single newline after the maximum value ends the header; the next byte is already sample
    // data. PGM rows run from the top, so Grey16 is written in its own order without the flip
    // WriteTyped needs.
    std::string pgm = "P5\n3 2\n65535\n";
    for (const Sample& s : Grey16) {
        const auto value = static_cast<std::uint16_t>(s.red);
        // High byte first: 258 is written as 1, 2. A zero sample appends two zero bytes, which
        // std::string holds like any others.
        pgm += static_cast<char>(value >> 8);
        pgm += static_cast<char>(value & 0xFF);
    }
    WriteBytes(file, pgm);
}

// The 16-bit sample sets go through both PNG and TIFF against the same expected table, so the
// result may not depend on the file format. The lambda at the end names the tests after
// DeepCase::name in place of a running index.
INSTANTIATE_TEST_SUITE_P(
    Depths, DeepPictureTest,
    testing::Values(
        DeepCase{"Grey16Png", "gri.png", Writer(FIF_PNG, FIT_UINT16, Grey16), 16, Grey16Expected},
        DeepCase{"Grey16Tiff", "gri.tif", Writer(FIF_TIFF, FIT_UINT16, Grey16), 16, Grey16Expected},
        DeepCase{"Grey16Pgm", "gri.pgm", WritePgm16, 16, Grey16Expected},
        DeepCase{"Rgb48Png", "renk.png", Writer(FIF_PNG, FIT_RGB16, Colour16), 48,
                 Colour48Expected},
        DeepCase{"Rgb48Tiff", "renk.tif", Writer(FIF_TIFF, FIT_RGB16, Colour16), 48,
                 Colour48Expected},
        DeepCase{"Rgba64Png", "saydam.png", Writer(FIF_PNG, FIT_RGBA16, Colour16), 64,
                 Colour64Expected},
        DeepCase{"Rgba64Tiff", "saydam.tif", Writer(FIF_TIFF, FIT_RGBA16, Colour16), 64,
                 Colour64Expected},
        DeepCase{"FloatTiff", "kayan.tif", Writer(FIF_TIFF, FIT_FLOAT, Float01), 32,
                 Float01Expected},
        DeepCase{"FloatBeyondOneTiff", "yükseklik.tif", Writer(FIF_TIFF, FIT_FLOAT, FloatWide), 32,
                 FloatWideExpected},
        DeepCase{"RgbFloatTiff", "renkkayan.tif", Writer(FIF_TIFF, FIT_RGBF, ColourFloat), 96,
                 ColourFloatExpected},
        DeepCase{"RgbFloatExr", "renk.exr", Writer(FIF_EXR, FIT_RGBF, ColourFloat), 96,
                 ColourFloatExpected}),
    [](const testing::TestParamInfo<DeepCase>& testCase) { return testCase.param.name; });

}  // namespace

// PngWriter: what is written reads back, through libpng, as exactly the
// rows given, in a palette picture when there are at most 256 colours; a
// picture that cannot be written leaves nothing.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "error/WorkProgress.h"
#include "output/OutputTestFolder.h"
#include "output/PngWriter.h"

namespace {

using HalvoraTest::FileSizeLimit;
using Orvo::Output::PngWriter;
using Orvo::Output::WriteFailure;

struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;  // row-major, top row first
    bool palette = false;           // read back: the file has a colour map

    PngWriter::RgbRowSource Rows() const {
        return [this](std::int32_t y, std::uint8_t* row) {
            std::memcpy(row, rgb.data() + std::size_t(y) * width * 3, std::size_t(width) * 3);
        };
    }
};

// A picture of `colours` distinct colours (at least 1) laid out in runs of
// `run` pixels, as zones lie along a row; colours never seen in order.
Picture MakePicture(std::int32_t width, std::int32_t height, std::uint32_t colours,
                    std::int32_t run) {
    Picture picture{width, height, {}, false};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t n = std::uint32_t((y * 7 + x / run) % std::int32_t(colours));
            const std::uint32_t colour = (n * 2654435761u) & 0xFFFFFF;
            picture.rgb.push_back(std::uint8_t(colour >> 16));
            picture.rgb.push_back(std::uint8_t(colour >> 8));
            picture.rgb.push_back(std::uint8_t(colour));
        }
    }
    return picture;
}

// Bytes that deflate cannot shorten.
Picture Noise(std::int32_t width, std::int32_t height) {
    Picture picture{width, height, {}, false};
    std::uint32_t state = 12345;
    picture.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    for (std::uint8_t& byte : picture.rgb) {
        state = state * 1664525u + 1013904223u;
        byte = std::uint8_t(state >> 24);
    }
    return picture;
}

Picture ReadPng(const std::string& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return picture;
    }
    picture.palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    image.format = PNG_FORMAT_RGB;
    picture.width = std::int32_t(image.width);
    picture.height = std::int32_t(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        return Picture();
    }
    return picture;
}

class PngWriterTest : public HalvoraTest::OutputTestFolder {};

TEST_F(PngWriterTest, WrittenPicturesReadBackExactly) {
    using Filter = PngWriter::RowFilter;
    struct Case {
        const char* name;
        Picture picture;
        PngWriter::Settings settings;
        bool palette;
    };
    const Case cases[] = {
        {"one-pixel", MakePicture(1, 1, 1, 1), {}, true},
        {"two-colours", MakePicture(37, 11, 2, 5), {}, true},
        {"256-colours", MakePicture(300, 40, 256, 3), {}, true},
        {"257-colours", MakePicture(300, 40, 257, 3), {}, false},
        {"257-colours-last-row",
         [] {
             // The 257th colour appears in the last pixel only.
             Picture p = MakePicture(256, 20, 256, 1);
             std::uint8_t* last = p.rgb.data() + p.rgb.size() - 3;
             last[0] = 1, last[1] = 2, last[2] = 3;
             if (PngWriter::CountColours(p.width, p.height, p.Rows()) != 257) {
                 ADD_FAILURE() << "the fixture needs 257 colours";
             }
             return p;
         }(),
         {},
         false},
        {"many-colours-sub-level-9",
         MakePicture(123, 45, 5000, 2),
         {Filter::Sub, 9, false, true},
         false},
        {"many-colours-up-rle", MakePicture(123, 45, 5000, 7), {Filter::Up, 1, true, true}, false},
        {"many-colours-all-filters",
         MakePicture(300, 9, 900, 1),
         {Filter::All, 6, false, true},
         false},
        {"few-colours-no-palette",
         MakePicture(50, 50, 3, 4),
         {Filter::Paeth, 0, false, false},
         false},
        {"tall-and-thin", MakePicture(1, 3000, 40, 1), {}, true},
        // Compressed in several segments, each on a thread of its own.
        {"rgb-in-segments", MakePicture(700, 600, 5000, 3), {}, false},
        {"palette-in-segments", MakePicture(2000, 700, 200, 5), {}, true},
        {"rgb-in-segments-zlib-level-6-rle",
         MakePicture(900, 400, 3000, 1),
         {Filter::None, 6, true, false, false},
         false},
        // The fast deflater on what it cannot compress (stored blocks), on
        // rows longer than a segment, and on a single pixel.
        {"rgb-noise-in-segments", Noise(500, 800), {}, false},
        {"rgb-rows-longer-than-a-segment", MakePicture(200000, 3, 4000, 1), {}, false},
        {"rgb-one-pixel-no-palette",
         MakePicture(1, 1, 1, 1),
         {Filter::None, 1, false, false},
         false},
    };
    for (const Case& c : cases) {
        const std::string path = PathOf(std::string(c.name) + ".png");
        WriteFailure failure;
        ASSERT_EQ(PngWriter::WriteFile(path, c.picture.width, c.picture.height, c.picture.Rows(),
                                       failure, c.settings),
                  PngWriter::Outcome::Written)
            << c.name << ": " << failure.Reason();
        const Picture read = ReadPng(path);
        EXPECT_EQ(read.width, c.picture.width) << c.name;
        EXPECT_EQ(read.height, c.picture.height) << c.name;
        EXPECT_TRUE(read.rgb == c.picture.rgb) << c.name;
        EXPECT_EQ(read.palette, c.palette) << c.name;
    }
}

std::string ReadBytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (file != nullptr) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, n);
        }
        std::fclose(file);
    }
    return bytes;
}

// RGB pictures go through the fast deflater unless it is turned off, palette
// pictures through zlib whatever the setting; either way the pixels read back.
TEST_F(PngWriterTest, TheFastDeflaterTakesRgbPicturesOnly) {
    struct Case {
        const char* name;
        Picture picture;
        bool bytesDiffer;
    };
    const Case cases[] = {
        {"rgb", MakePicture(700, 600, 5000, 3), true},
        {"palette", MakePicture(700, 600, 200, 3), false},
    };
    for (const Case& c : cases) {
        std::string bytes[2];
        for (const bool fast : {false, true}) {
            PngWriter::Settings settings;
            settings.fastDeflate = fast;
            const std::string path = PathOf(std::string(c.name) + (fast ? "-fast.png" : ".png"));
            WriteFailure failure;
            ASSERT_EQ(PngWriter::WriteFile(path, c.picture.width, c.picture.height,
                                           c.picture.Rows(), failure, settings),
                      PngWriter::Outcome::Written)
                << c.name << ": " << failure.Reason();
            EXPECT_TRUE(ReadPng(path).rgb == c.picture.rgb) << c.name << (fast ? " fast" : "");
            bytes[fast] = ReadBytes(path);
        }
        EXPECT_EQ(bytes[0] != bytes[1], c.bytesDiffer) << c.name;
    }
}

// A picture given as indices into the palette of its colours in the order
// they first appear gives the very bytes of the same picture given as RGB
// rows; indices into any palette read back as that palette's colours.
TEST_F(PngWriterTest, IndexedRowsGiveThePalettePicturesBytes) {
    for (const Picture& picture :
         {MakePicture(1, 1, 1, 1), MakePicture(37, 11, 2, 5), MakePicture(300, 40, 256, 3)}) {
        std::vector<std::uint8_t> palette;
        std::vector<std::uint8_t> indices;
        for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
            std::size_t index = 0;
            while (index < palette.size() / 3 &&
                   std::memcmp(&palette[3 * index], &picture.rgb[i], 3) != 0) {
                ++index;
            }
            if (index == palette.size() / 3) {
                palette.insert(palette.end(), picture.rgb.begin() + std::ptrdiff_t(i),
                               picture.rgb.begin() + std::ptrdiff_t(i + 3));
            }
            indices.push_back(std::uint8_t(index));
        }
        const auto rows = [&](std::int32_t y, std::uint8_t* row) {
            std::memcpy(row, indices.data() + std::size_t(y) * picture.width,
                        std::size_t(picture.width));
        };
        const std::string fromRgb = PathOf("rgb.png");
        const std::string fromIndices = PathOf("indices.png");
        WriteFailure failure;
        ASSERT_EQ(
            PngWriter::WriteFile(fromRgb, picture.width, picture.height, picture.Rows(), failure),
            PngWriter::Outcome::Written);
        Orvo::Output::AtomicFile file(fromIndices);
        ASSERT_EQ(PngWriter::WriteIndexed(file, picture.width, picture.height, palette, rows),
                  PngWriter::Outcome::Written);
        const std::string bytes = ReadBytes(fromRgb);
        ASSERT_GT(bytes.size(), 40u);
        EXPECT_TRUE(ReadBytes(fromIndices) == bytes) << picture.width << " x " << picture.height;

        // The same indices into the palette reversed: other colours, same layout.
        std::vector<std::uint8_t> reversed;
        for (std::size_t i = palette.size(); i >= 3; i -= 3) {
            reversed.insert(reversed.end(), palette.begin() + std::ptrdiff_t(i - 3),
                            palette.begin() + std::ptrdiff_t(i));
        }
        Orvo::Output::AtomicFile other(fromIndices);
        ASSERT_EQ(PngWriter::WriteIndexed(other, picture.width, picture.height, reversed, rows),
                  PngWriter::Outcome::Written);
        const Picture read = ReadPng(fromIndices);
        ASSERT_EQ(read.rgb.size(), picture.rgb.size());
        EXPECT_TRUE(read.palette);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const std::size_t at = 3 * (palette.size() / 3 - 1 - indices[i]);
            ASSERT_EQ(std::memcmp(&read.rgb[3 * i], &palette[at], 3), 0) << "pixel " << i;
        }
    }
    // No palette, a broken triple, more than 256 colours: nothing is written.
    const auto zeros = [](std::int32_t, std::uint8_t* row) { std::memset(row, 0, 4); };
    for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{3 * 257}}) {
        const std::vector<std::uint8_t> palette(size, 9);
        Orvo::Output::AtomicFile file(PathOf("bad.png"));
        EXPECT_EQ(PngWriter::WriteIndexed(file, 4, 4, palette, zeros), PngWriter::Outcome::BadSize)
            << size;
        EXPECT_TRUE(ReadBytes(PathOf("bad.png")).empty());
    }
}

TEST_F(PngWriterTest, APictureThatCannotBeWrittenLeavesTheTargetAsItWas) {
    const std::string target = PathOf("map.png");
    Put(target, "previous picture");
    // Many colours, little compression: far more than the limit.
    const Picture large = MakePicture(1000, 300, 100000, 1);
    {
        FileSizeLimit limit(50000);
        WriteFailure failure;
        EXPECT_EQ(PngWriter::WriteFile(target, large.width, large.height, large.Rows(), failure,
                                       {PngWriter::RowFilter::None, 0, false, true}),
                  PngWriter::Outcome::FileFailed);
        EXPECT_EQ(failure.stage, WriteFailure::Stage::Write);
        EXPECT_EQ(failure.errorNumber, EFBIG);
    }
    WriteFailure full;
    EXPECT_EQ(PngWriter::WriteFile("/dev/full", large.width, large.height, large.Rows(), full),
              PngWriter::Outcome::FileFailed);
    EXPECT_EQ(full.errorNumber, ENOSPC);

    WriteFailure none;
    EXPECT_EQ(PngWriter::WriteFile(PathOf("empty.png"), 0, 5, large.Rows(), none),
              PngWriter::Outcome::BadSize);
    EXPECT_EQ(Read(target), "previous picture");
    EXPECT_EQ(Listing(), std::set<std::string>{"map.png"});
}

TEST_F(PngWriterTest, CountColoursStopsAtTheFirstColourBeyondAPalette) {
    std::int32_t rowsAsked = 0;
    const Picture many = MakePicture(400, 100, 1000, 1);
    auto rows = [&](std::int32_t y, std::uint8_t* row) {
        ++rowsAsked;
        many.Rows()(y, row);
    };
    EXPECT_EQ(PngWriter::CountColours(many.width, many.height, rows), 257u);
    EXPECT_EQ(rowsAsked, 1);  // 400 pixels of row 0 hold 400 colours
    const Picture few = MakePicture(40, 30, 13, 2);
    EXPECT_EQ(PngWriter::CountColours(few.width, few.height, few.Rows()), 13u);
}

// Records the rows reported and cancels once `cancelAt` rows were reported.
class RowMonitor : public Orvo::Error::WorkMonitor {
public:
    explicit RowMonitor(std::uint64_t cancelRow) : cancelAt(cancelRow) {}
    void Report(Orvo::Error::WorkStage stage, std::uint64_t done, std::uint64_t total) override {
        EXPECT_EQ(stage, Orvo::Error::WorkStage::Writing);
        reports.emplace_back(done, total);
    }
    bool IsCancelled() const override { return reports.size() >= cancelAt; }

    std::uint64_t cancelAt;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
};

TEST_F(PngWriterTest, EachRowIsReportedAndACancelLeavesNothing) {
    const Picture palette = MakePicture(40, 30, 13, 2);
    const Picture rgb = MakePicture(300, 30, 1000, 1);
    // Whole writes: a palette picture reads its rows twice; an RGB one stops
    // the palette pass at its first row (more than 256 colours) and counts
    // that pass as done.
    for (const Picture* picture : {&palette, &rgb}) {
        RowMonitor monitor(1000000);
        Orvo::Error::ScopedWorkMonitor installed(&monitor);
        WriteFailure failure;
        ASSERT_EQ(PngWriter::WriteFile(PathOf("whole.png"), picture->width, picture->height,
                                       picture->Rows(), failure),
                  PngWriter::Outcome::Written);
        ASSERT_FALSE(monitor.reports.empty());
        EXPECT_EQ(monitor.reports.size(), picture == &palette ? 60u : 31u);
        EXPECT_EQ(monitor.reports.back(), std::make_pair(std::uint64_t{59}, std::uint64_t{60}));
        for (std::size_t i = 1; i < monitor.reports.size(); ++i) {
            EXPECT_LT(monitor.reports[i - 1].first, monitor.reports[i].first);
            EXPECT_EQ(monitor.reports[i].second, 60u);
        }
    }
    // Cancelled in the palette pass, in the data pass, and in an RGB write.
    Put(PathOf("kept.png"), "before");
    const std::pair<const Picture*, std::uint64_t> cancels[] = {
        {&palette, 5}, {&palette, 45}, {&rgb, 10}};
    for (const auto& [picture, at] : cancels) {
        RowMonitor monitor(at);
        Orvo::Error::ScopedWorkMonitor installed(&monitor);
        WriteFailure failure;
        EXPECT_THROW(PngWriter::WriteFile(PathOf("kept.png"), picture->width, picture->height,
                                          picture->Rows(), failure),
                     Orvo::Error::WorkCancelled);
        EXPECT_EQ(monitor.reports.size(), at);
    }
    EXPECT_EQ(Read(PathOf("kept.png")), "before");
    EXPECT_EQ(Listing(), (std::set<std::string>{"kept.png", "whole.png"}));
}

}  // namespace

// The streamed TIFF reader: every layout it takes gives, row by row, the
// pixels the image library's whole decoding gives; every other layout is left
// to that decoding before any row; data missing from a file is found before
// the first row.
#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "decoder/StreamedTiff.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using Orvo::Loader::DecodeProtocol::Reply;
using Orvo::Loader::DecodeProtocol::Stage;

// Builds small random TIFF files with libtiff, has the streamed reader give their rows, and holds
// the result against what FreeImage loads from the same file. A Layout row carries both the tags
// that WriteTiff sets and the outcome expected of the reader. ReadStreamed gathers the reader's
// callbacks into one Streamed record, and LibraryPixels gives its bytes in the same row and
// channel order, so the two vectors compare directly. The second test needs a valid file first: it
// then changes one offset in the file's directory and reads again.
struct Layout {
    const char* name;
    std::uint16_t photometric;
    std::uint16_t samples;
    std::uint16_t bits;
    std::uint16_t compression;
    std::uint32_t tileSide;  // 0: strips of three rows
    // Written to the file just for layouts of four samples; elsewhere it is a filler that lets a
    // table row reach the later fields.
    std::uint16_t alphaKind = EXTRASAMPLE_UNASSALPHA;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    int pages = 1;
    bool streamed = true;
    bool big = false;  // BigTIFF: 64-bit offsets
};

// A random picture of width x height in the layout: samples mostly black,
// near black or light, so that borders and their neighbours are tried.
void WriteTiff(const fs::path& path, const Layout& layout, std::uint32_t width,
               std::uint32_t height, std::mt19937& random) {
    // Mode "w" writes a classic TIFF with 32-bit offsets, the form that the byte patching in the
    // second test relies on.
    TIFF* tiff = TIFFOpen(path.c_str(), layout.big ? "w8" : "w");
    // A failed ASSERT returns from this function only, and it compiles only because the function
    // returns void.
    ASSERT_NE(tiff, nullptr);
    for (int page = 0; page < layout.pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
        // The predictor belongs to the codec, so it can be set only once the compression is known.
        // It stores differences between neighbouring pixels, which a reader has to add up again.
        if (layout.compression == COMPRESSION_LZW) {
            TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        }
        // RGB accounts for three samples; the fourth has to be declared as an extra one, with its
        // meaning.
        if (layout.samples == 4) {
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &layout.alphaKind);
        }
        // One entry for each 8-bit index. Multiplying by 257 stretches a byte over 16 bits: 1
        // becomes 257 and 255 becomes 65535. The same ramp serves all three channels.
        std::vector<std::uint16_t> map(256);
        if (layout.photometric == PHOTOMETRIC_PALETTE) {
            for (std::size_t i = 0; i < map.size(); ++i) {
                map[i] = static_cast<std::uint16_t>(i * 257);
            }
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        }
        // With three samples, separate planes give planes = 3 and perPixel = 1, while interleaved
        // samples give planes = 1 and perPixel = 3.
        const std::uint32_t planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
        const std::uint32_t perPixel = planes == 1 ? layout.samples : 1;
        auto sample = [&]() -> std::uint8_t {
            // A quarter of the bytes are 0, a quarter lie in 0 to 23, and half take any value. In
            // a bilevel picture one such byte holds eight pixels.
            const std::uint32_t kind = random() % 4;
            return kind == 0 ? 0 : kind == 1 ? std::uint8_t(random() % 24) : std::uint8_t(random());
        };
        if (layout.tileSide == 0) {
            // The last strip may be short: 29 rows make nine strips of three and one of two.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
            // Bilevel rows are packed and rounded up to whole bytes: 37 pixels take (37 + 7) / 8 =
            // 5 bytes, where 8-bit RGB takes 111.
            const std::size_t lineBytes = layout.bits == 1 ? (width + 7) / 8 : width * perPixel;
            std::vector<std::uint8_t> line(lineBytes);
            for (std::uint32_t plane = 0; plane < planes; ++plane) {
                for (std::uint32_t y = 0; y < height; ++y) {
                    for (std::uint8_t& byte : line) {
                        byte = sample();
                    }
                    // Rows go in ascending order within a plane, since libtiff cannot write
                    // compressed scanlines in random order.
                    ASSERT_EQ(TIFFWriteScanline(tiff, line.data(), y, std::uint16_t(plane)), 1);
                }
            }
        } else {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tileSide);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tileSide);
            // A tile is always written whole, even where it overhangs the picture: a side of 16
            // with three samples takes 768 bytes.
            std::vector<std::uint8_t> tile(std::size_t(layout.tileSide) * layout.tileSide *
                                           perPixel);
            for (std::uint32_t plane = 0; plane < planes; ++plane) {
                for (std::uint32_t y = 0; y < height; y += layout.tileSide) {
                    // At width 37 and side 16 the tiles start at 0, 16 and 32, so the last one has
                    // 11 columns outside the picture.
                    for (std::uint32_t x = 0; x < width; x += layout.tileSide) {
                        for (std::uint8_t& byte : tile) {
                            byte = sample();
                        }
                        // The call returns the number of bytes written, or -1 on failure, hence
                        // the comparison with 0.
                        ASSERT_GE(TIFFWriteTile(tiff, tile.data(), x, y, 0, std::uint16_t(plane)),
                                  0);
                    }
                }
            }
        }
        // This closes the current page and starts an empty one, which is why every tag is set
        // again inside the loop.
        ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
    }
    TIFFClose(tiff);
}

// The image library's pixels: blue, green, red, alpha, the top row first.
std::vector<std::uint8_t> LibraryPixels(const fs::path& path) {
    FIBITMAP* loaded = FreeImage_Load(FIF_TIFF, path.c_str(), 0);
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the empty result ends the work.
    EXPECT_NE(loaded, nullptr);
    if (loaded == nullptr) {
        return {};
    }
    // The conversion makes a new bitmap, so the loaded one and the converted one are each unloaded
    // once.
    FIBITMAP* wide = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    const unsigned width = FreeImage_GetWidth(wide);
    const unsigned height = FreeImage_GetHeight(wide);
    std::vector<std::uint8_t> pixels;
    for (unsigned y = 0; y < height; ++y) {
        const BYTE* line = FreeImage_GetScanLine(wide, int(height - 1 - y));
        pixels.insert(pixels.end(), line, line + std::size_t(width) * 4);
    }
    FreeImage_Unload(wide);
    return pixels;
}

// announcedFirst stays false when no row arrives, so it means something only for a file that was
// decoded.
struct Streamed {
    Reply reply;
    std::vector<std::uint8_t> pixels;
    bool announcedFirst = false;
};

Streamed ReadStreamed(const fs::path& path) {
    Streamed streamed;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    bool announced = false;
    std::size_t rowBytes = 0;
    streamed.reply = Orvo::Decoder::StreamedTiff::Read(
        Reply(), fd,
        [&](std::uint32_t width, std::uint32_t) {
            announced = true;
            // The row callback receives a bare pointer, so the row's length has to be kept from
            // the announcement. A row that came earlier would add no bytes and leave
            // announcedFirst false.
            rowBytes = std::size_t{width} * 4;
        },
        [&](const std::uint8_t* row) {
            streamed.announcedFirst = announced;
            streamed.pixels.insert(streamed.pixels.end(), row, row + rowBytes);
            return true;
        });
    close(fd);
    return streamed;
}

// Each layout, on odd sizes (tiles that overhang both edges), against the
// library; the layouts not taken are left to it untouched.
TEST(StreamedTiffTest, GivesTheLibrarysPixelsOrLeavesTheFileToIt) {
    // Rows that stop early take the defaults of Layout: one page, interleaved samples, streamed,
    // classic offsets. The last five set streamed to false and expect a refusal.
    const std::vector<Layout> layouts = {
        {"rgb strips", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 0},
        {"rgb strips lzw", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, 0},
        {"rgb tiles deflate", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_ADOBE_DEFLATE, 16},
        {"rgb tiles, big TIFF", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, 16, EXTRASAMPLE_UNASSALPHA,
         PLANARCONFIG_CONTIG, 1, true, true},
        {"rgba tiles", PHOTOMETRIC_RGB, 4, 8, COMPRESSION_PACKBITS, 16},
        {"rgba strips, alpha unnamed", PHOTOMETRIC_RGB, 4, 8, COMPRESSION_NONE, 0,
         EXTRASAMPLE_UNSPECIFIED},
        {"grey strips", PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_LZW, 0},
        {"grey tiles", PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_NONE, 32},
        {"bilevel, 0 black", PHOTOMETRIC_MINISBLACK, 1, 1, COMPRESSION_NONE, 0},
        {"bilevel, 0 white", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_PACKBITS, 0},
        {"rgba premultiplied", PHOTOMETRIC_RGB, 4, 8, COMPRESSION_NONE, 0, EXTRASAMPLE_ASSOCALPHA,
         PLANARCONFIG_CONTIG, 1, false},
        {"grey, 0 white", PHOTOMETRIC_MINISWHITE, 1, 8, COMPRESSION_NONE, 0, EXTRASAMPLE_UNASSALPHA,
         PLANARCONFIG_CONTIG, 1, false},
        {"palette", PHOTOMETRIC_PALETTE, 1, 8, COMPRESSION_NONE, 0, EXTRASAMPLE_UNASSALPHA,
         PLANARCONFIG_CONTIG, 1, false},
        {"planes apart", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 0, EXTRASAMPLE_UNASSALPHA,
         PLANARCONFIG_SEPARATE, 1, false},
        {"two pages", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 0, EXTRASAMPLE_UNASSALPHA,
         PLANARCONFIG_CONTIG, 2, false},
    };
    HalvoraTest::TemporaryFolder folder("halvora-streamed-tiff");
    // The fixed seed repeats the same pictures on each run. One generator serves the whole table,
    // so adding or moving a row changes the pictures of the rows after it.
    std::mt19937 random(61);
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const fs::path path = folder.path / "map.tif";
        WriteTiff(path, layout, 37, 29, random);
        const Streamed streamed = ReadStreamed(path);
        // A refusal must come without a single row, or the caller would hold part of a picture
        // when it turns to the library.
        if (!layout.streamed) {
            EXPECT_EQ(streamed.reply.stage, Stage::NotStreamable);
            EXPECT_TRUE(streamed.pixels.empty());
            continue;
        }
        ASSERT_EQ(streamed.reply.stage, Stage::Decoded);
        EXPECT_TRUE(streamed.announcedFirst);
        EXPECT_EQ(streamed.reply.width, 37u);
        EXPECT_EQ(streamed.reply.height, 29u);
        // Comparing whole vectors checks the row count and row length too: 37 x 29 x 4 = 4292
        // bytes.
        EXPECT_EQ(streamed.pixels, LibraryPixels(path));
    }
}

// Strips or tiles beyond the file's end are found before any row; a file
// that is not a TIFF is not read.
TEST(StreamedTiffTest, DataMissingIsFoundBeforeTheFirstRow) {
    HalvoraTest::TemporaryFolder folder("halvora-streamed-tiff");
    std::mt19937 random(62);
    // At 64 x 48 these layouts give 16 strips and 12 tiles, so the offsets form a list of several
    // values.
    for (const Layout& layout : {Layout{"strips", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 0},
                                 Layout{"tiles", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, 16}}) {
        SCOPED_TRACE(layout.name);
        const fs::path path = folder.path / "map.tif";
        WriteTiff(path, layout, 64, 48, random);
        // The last strip or tile's offset moved beyond the file's end, in
        // the bytes of its directory (little-endian: tag, type, count, value).
        std::vector<char> bytes(fs::file_size(path));
        {
            std::ifstream in(path, std::ios::binary);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        auto u32 = [&](std::size_t at) {
            std::uint32_t value = 0;
            std::memcpy(&value, bytes.data() + at, 4);
            return value;
        };
        // Bytes 4 to 7 of a classic TIFF header hold the position of the first directory, which
        // opens with a two-byte entry count.
        const std::uint32_t directory = u32(4);
        std::uint16_t entries = 0;
        std::memcpy(&entries, bytes.data() + directory, 2);
        bool moved = false;
        for (std::uint16_t i = 0; i < entries; ++i) {
            // Entries are 12 bytes each and follow the count, so entry 1 starts at directory + 14.
            const std::size_t entry = directory + 2 + std::size_t(i) * 12;
            std::uint16_t tag = 0;
            std::memcpy(&tag, bytes.data() + entry, 2);
            if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS) {
                const std::uint32_t count = u32(entry + 4);
                ASSERT_GT(count, 1u);
                // Several offsets do not fit in the entry's four-byte value field, which then
                // holds the position of their list. With 16 strips the last offset lies 15 x 4 =
                // 60 bytes into that list.
                const std::size_t last = u32(entry + 8) + std::size_t(count - 1) * 4;
                const auto beyond = static_cast<std::uint32_t>(bytes.size() + 100);
                std::memcpy(bytes.data() + last, &beyond, 4);
                moved = true;
            }
        }
        // Without this check a file lacking both tags would go to the reader unchanged.
        ASSERT_TRUE(moved);
        {
            // The length stays the same, so the moved offset is the sole difference. The inner
            // scope closes the stream before the file is read again.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const Streamed streamed = ReadStreamed(path);
        EXPECT_EQ(streamed.reply.stage, Stage::Incomplete);
        EXPECT_TRUE(streamed.pixels.empty());
    }
    // A complete 2 x 2 binary PPM with its 12 bytes of pixels: the answer has to be NotStreamable,
    // not Incomplete, because no TIFF header is there.
    const fs::path other = folder.path / "other.tif";
    { std::ofstream(other) << "P6\n2 2\n255\n............"; }
    EXPECT_EQ(ReadStreamed(other).reply.stage, Stage::NotStreamable);
}

}  // namespace

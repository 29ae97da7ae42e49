// Our own PNG and BMP readers against the image library, pixel for pixel:
// the whole-picture decode with our readers and with the library alone, and
// the streamed reader over a descriptor, on pictures made here (every PNG
// colour type and bit depth, every row filter, palettes with tRNS, odd
// widths, one row, one column; BMP of 24 and 32 bits either way up) and on
// every PNG and BMP among the samples and the tests' pictures. Then files
// with faults, refused with the endings the library path gives.
#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "decoder/FileBytes.h"
#include "decoder/PictureDecoder.h"
#include "decoder/PngRows.h"
#include "decoder/StreamedReader.h"

namespace {

using Orvo::Decoder::FileBytes;
using Orvo::Decoder::PictureDecoder;
using Orvo::Decoder::PngRows;
using Orvo::Decoder::StreamedReader;
using Orvo::Loader::DecodeProtocol::Stage;
using Bytes = std::vector<std::uint8_t>;

// The initialiser is what matters here, not the value: it runs during static initialisation, so
// the library's formats are registered before the first test decodes anything.
const bool LibraryReady = [] {
    FreeImage_Initialise(FALSE);
    return true;
}();

// PNG stores its numbers with the high byte first; the cast keeps the low 8 bits of each shift, so
// 0x01020304 is written as 01 02 03 04.
void PutBig(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// BMP stores its numbers with the low byte first. Only the lowest `bytes` bytes of the value are
// written, so 54 in 4 bytes is 36 00 00 00 in hex.
void PutLittle(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Appends length, type, data and CRC. `type` must have four characters, and `data` must not be
// `png` itself, which grows while it is read.
void PutChunk(Bytes& png, const char* type, const Bytes& data) {
    PutBig(png, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because a chunk's CRC covers its type and data but not
    // its length.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBig(png, static_cast<std::uint32_t>(
                    crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A PNG picture to make: its header, the samples of its rows (unfiltered,
// packed as the format packs them), and the chunks that change its colours.
struct PngPicture {
    // The defaults describe a 1 x 1 RGB picture of 8 bits, so a case sets only what it is about.
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t depth = 8;
    std::uint8_t colourType = 2;
    std::uint32_t paletteEntries = 0;  // palette pictures: entries of PLTE
    // For a palette this is one alpha for each entry, from entry 0 on; for grey or RGB it is one
    // 16-bit sample a channel, high byte first, naming the colour that is transparent.
    Bytes transparency;                // tRNS data, when not empty
    std::uint32_t gamma = 0;           // gAMA, when not 0
    bool srgb = false;                 // an sRGB chunk (perceptual intent)
    std::uint32_t rowsWritten = 0;     // rows in the data; 0 for all of them
    // A fixed seed gives the same samples in each run, so a failure can be repeated.
    std::uint32_t seed = 1;
};

PngPicture WithSrgb(PngPicture picture) {
    picture.srgb = true;
    return picture;
}

// The gamma is in the chunk's own unit, 1/100000: 1/2.2 is passed as 45455 and 1/1.8 as 55556.
PngPicture Png(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
               std::uint8_t colourType, std::uint32_t paletteEntries = 0, Bytes transparency = {},
               std::uint32_t gamma = 0) {
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.depth = depth;
    picture.colourType = colourType;
    picture.paletteEntries = paletteEntries;
    picture.transparency = std::move(transparency);
    picture.gamma = gamma;
    return picture;
}

// Samples per pixel by PNG colour type. Grey (0) and palette (3) fall through to 1, as a palette
// pixel is a single index.
std::size_t Channels(std::uint8_t colourType) {
    return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

// Row y is filtered with filter y % 5, so that every filter is undone.
Bytes FilterRows(const Bytes& raw, std::size_t rowBytes, std::size_t step, std::uint32_t rows) {
    Bytes filtered;
    // Stands in for the row above the first one. Row 0 gets filter 0, which predicts nothing, so
    // these zeros only keep the reads through `up` within a buffer.
    Bytes zero(rowBytes, 0);
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = raw.data() + rowBytes * y;
        const std::uint8_t* up = y > 0 ? row - rowBytes : zero.data();
        // The number is also the byte written before the row: 0 none, 1 left, 2 up, 3 average, 4
        // Paeth. A picture needs at least five rows to use them all, so one of a single row tests
        // filter 0 alone.
        const int filter = static_cast<int>(y % 5);
        filtered.push_back(static_cast<std::uint8_t>(filter));
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The neighbours are the unfiltered bytes, because the reader has already restored
            // those when it undoes this one. `step` leads to the same byte of the pixel to the
            // left; before the row's start the neighbour counts as 0.
            const int a = i >= step ? row[i - step] : 0;
            const int b = up[i];
            const int c = i >= step ? up[i - step] : 0;
            int predicted = 0;
            if (filter == 1) {
                predicted = a;
            } else if (filter == 2) {
                predicted = b;
            } else if (filter == 3) {
                // The sum is made in int, so it does not wrap at 256: 200 and 100 give 150.
                predicted = (a + b) / 2;
            } else if (filter == 4) {
                // Paeth takes the neighbour nearest to a + b - c. With a 37, b 74 and c 38, p is
                // 73 and the distances are 36, 1 and 35, so b is taken.
                const int p = a + b - c;
                const int pa = std::abs(p - a);
                const int pb = std::abs(p - b);
                const int pc = std::abs(p - c);
                // Ties go to a, then b, then c. The format fixes this order; with another one the
                // reader would add back a different prediction and the rest of the picture would
                // be wrong.
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            // The difference wraps modulo 256: a byte 3 predicted as 5 is stored as 254, and
            // adding 5 again gives 3.
            filtered.push_back(static_cast<std::uint8_t>(row[i] - predicted));
        }
    }
    return filtered;
}

// Builds the file in memory: samples first, then filtering, compression and the chunks in the
// order the format asks for.
Bytes MakePng(const PngPicture& picture) {
    const std::size_t channels = Channels(picture.colourType);
    // Bits rounded up to whole bytes, as each row starts on a byte: 29 pixels of 1 bit take 4
    // bytes, 13 pixels of 4 bits take 7.
    const std::size_t rowBytes = (picture.width * channels * picture.depth + 7) / 8;
    // The filters work on bytes, so pixels smaller than a byte use a distance of 1: grey of 1 bit
    // computes 0 and is raised to 1, while RGB of 8 bits gives 3.
    const std::size_t step = std::max<std::size_t>(1, channels * picture.depth / 8);
    std::mt19937 random(picture.seed);
    Bytes raw(rowBytes * picture.height);
    // Few distinct values, so that the filters and the palette have work.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The values are the multiples of 37 from 0 to 222, plus 0, 1 or 2 by row, so at most 224
        // and never wrapped. In an 8-bit palette picture of 50 entries, a 74 is therefore an index
        // beyond the palette.
        raw[i] = static_cast<std::uint8_t>(random() % 7 * 37 + (i / rowBytes) % 3);
    }
    // A tRNS colour is there at least once: the last row's first pixel.
    const std::size_t last = rowBytes * (picture.height - 1);
    // The low bytes of the three 16-bit samples are at 1, 3 and 5: {0, 37, 0, 74, 0, 111} makes
    // the pixel 37, 74, 111. This fits samples of 8 bits only.
    if (picture.colourType == 2 && picture.transparency.size() == 6) {
        for (std::size_t i = 0; i < 3; ++i) {
            raw[last + i] = picture.transparency[2 * i + 1];
        }
    }
    if (picture.colourType == 0 && picture.transparency.size() == 2) {
        // The first pixel of a byte is in its highest bits: a grey of 2 at depth 2 is shifted by 6
        // and gives 128, and at depth 8 nothing is shifted. The depth must not exceed 8.
        raw[last] = static_cast<std::uint8_t>(picture.transparency[1] << (8 - picture.depth));
    }
    // Fewer rows than the header declares may be written, but not more, since FilterRows reads
    // them from `raw`, which holds `height` rows.
    const std::uint32_t rows = picture.rowsWritten != 0 ? picture.rowsWritten : picture.height;
    const Bytes filtered = FilterRows(raw, rowBytes, step, rows);
    // Goes in as the room in `packed` and comes back as the length used, hence the resize
    // afterwards. compress2 writes the zlib wrapping, with its Adler-32 at the end, which PNG
    // requires.
    uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
    Bytes packed(packedSize);
    EXPECT_EQ(compress2(packed.data(), &packedSize, filtered.data(),
                        static_cast<uLong>(filtered.size()), 6),
              Z_OK);
    packed.resize(packedSize);

    // The 8 bytes of the signature; ChunkAt starts its walk right after them.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBig(header, picture.width);
    PutBig(header, picture.height);
    // The three zeros are the compression method, the filter method and no interlacing.
    header.insert(header.end(), {picture.depth, picture.colourType, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    // The order of the chunks is the format's: gAMA and sRGB come before PLTE, tRNS after it, and
    // all of them before the first IDAT.
    if (picture.gamma != 0) {
        Bytes gamma;
        PutBig(gamma, picture.gamma);
        PutChunk(png, "gAMA", gamma);
    }
    if (picture.srgb) {
        PutChunk(png, "sRGB", {0});
    }
    if (picture.paletteEntries != 0) {
        Bytes palette;
        for (std::uint32_t i = 0; i < picture.paletteEntries; ++i) {
            // Entry 1 is 7, 254, 18. The green value differs for each of up to 256 entries, so a
            // pixel looked up at the wrong entry shows in the comparison.
            palette.insert(palette.end(),
                           {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                            static_cast<std::uint8_t>(i * 13 + 5)});
        }
        PutChunk(png, "PLTE", palette);
    }
    if (!picture.transparency.empty()) {
        PutChunk(png, "tRNS", picture.transparency);
    }
    // The data in two IDAT chunks, the first of at most 100 bytes.
    const std::size_t split = std::min<std::size_t>(packed.size(), 100);
    // The split makes a reader carry its inflate state from one chunk to the next. When the stream
    // has 100 bytes or fewer, the second IDAT is empty, which the format allows.
    PutChunk(png, "IDAT", Bytes(packed.begin(), packed.begin() + split));
    PutChunk(png, "IDAT", Bytes(packed.begin() + split, packed.end()));
    PutChunk(png, "IEND", {});
    return png;
}

// A BMP of 24 or 32 bits, rows padded to 4 bytes (the last one too unless
// `lastPadded` is false), bottom-up unless `topDown`.
Bytes MakeBmp(std::uint32_t width, std::uint32_t height, int bits, bool topDown,
              bool lastPadded = true) {
    // Bits rounded up to a multiple of 32, in bytes: 13 pixels of 24 bits are 39 bytes in a row of
    // 40.
    const std::uint32_t stride = (width * bits + 31) / 32 * 4;
    // Without the last padding only the end of the file gets shorter: 13 x 5 at 24 bits has 199
    // bytes of pixels instead of 200.
    const std::uint32_t pixels = stride * height - (lastPadded ? 0 : stride - width * bits / 8);
    Bytes bmp = {'B', 'M'};
    PutLittle(bmp, 54 + pixels, 4);
    PutLittle(bmp, 0, 4);
    // Where the pixels start: 14 bytes of file header and the 40 of the information header.
    PutLittle(bmp, 54, 4);
    PutLittle(bmp, 40, 4);
    PutLittle(bmp, width, 4);
    // A negative height says that the top row comes first.
    PutLittle(bmp,
              topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)) : height, 4);
    PutLittle(bmp, 1, 2);
    PutLittle(bmp, static_cast<std::uint32_t>(bits), 2);
    PutLittle(bmp, 0, 4);
    PutLittle(bmp, pixels, 4);
    // Fills the rest of the information header with zeros, 16 bytes after the 38 written so far,
    // so that the pixels start at 54.
    bmp.resize(54, 0);
    std::mt19937 random(width * 31 + height);
    for (std::uint32_t i = 0; i < pixels; ++i) {
        // The padding and the fourth byte of 32-bit pixels are random too, so a reader that took
        // padding for pixels would not match the library.
        bmp.push_back(static_cast<std::uint8_t>(random()));
    }
    return bmp;
}

// A whole-picture decode: how it ended and the pixels handed over.
struct Decoded {
    Stage stage = Stage::NotLoaded;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Four bytes a pixel, row after row without padding.
    Bytes pixels;
};

// Decodes the bytes into a buffer here, with `readers` choosing between our readers with the
// library behind them and the library alone. When the decode fails, `pixels` may be empty or
// partly filled, so the stage has to be looked at first.
Decoded DecodeWhole(const std::string& name, const Bytes& bytes, PictureDecoder::Readers readers,
                    std::uint64_t memoryLimit = 0) {
    Decoded decoded;
    const PictureDecoder decoder(name, std::uint64_t{1} << 32, memoryLimit, readers);
    const auto reply = decoder.Decode(
        bytes, [&](const std::uint8_t* source, std::size_t length, std::size_t offset) {
            // A call with no source announces the size of the whole output; the calls after it
            // bring pieces, each with its offset.
            if (source == nullptr) {
                // The fill is not zero, so a byte that only one of two decodes leaves unwritten
                // stays 205 and is found even where the picture is black.
                decoded.pixels.assign(length, 0xCD);
                return true;
            }
            // A piece past the announced end is refused; so is a piece that comes before the
            // announcement, while the buffer is still empty.
            if (offset + length > decoded.pixels.size()) {
                return false;
            }
            std::memcpy(decoded.pixels.data() + offset, source, length);
            return true;
        });
    decoded.stage = reply.stage;
    decoded.width = reply.width;
    decoded.height = reply.height;
    return decoded;
}

// The streamed reader over a descriptor of the bytes (a memory file).
Decoded DecodeStreamed(const std::string& name, const Bytes& bytes) {
    Decoded decoded;
    // The file lives in memory only and goes with its descriptor. After the write the position is
    // at the end and is not set back here, so the reader has to find the start itself.
    const int fd = memfd_create("own-readers-test", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The row callback gets a bare pointer, so the length comes from the size callback, which must
    // have run before the first row.
    std::size_t rowBytes = 0;
    const auto reply = StreamedReader::Read(
        name, fd, [&](std::uint32_t width, std::uint32_t) { rowBytes = std::size_t{width} * 4; },
        [&](const std::uint8_t* row) {
            // Rows are appended as they arrive. They match the whole decode only when they come in
            // the picture's own order, also for a BMP stored from the bottom up.
            decoded.pixels.insert(decoded.pixels.end(), row, row + rowBytes);
            return true;
        });
    close(fd);
    decoded.stage = reply.stage;
    decoded.width = reply.width;
    decoded.height = reply.height;
    return decoded;
}

// The first pixel where two decodes differ, said for the failure message.
std::string FirstDifference(const Decoded& ours, const Decoded& library) {
    if (ours.pixels.size() != library.pixels.size()) {
        return "sizes " + std::to_string(ours.pixels.size()) + " and " +
               std::to_string(library.pixels.size());
    }
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
        if (ours.pixels[i] != library.pixels[i]) {
            // From byte to place: at width 13, byte 57 is in pixel 14, which is (1, 1), byte 1 of
            // it.
            const std::size_t pixel = i / 4;
            // A decode that gave no width must not lead to a division by zero in a failure
            // message.
            const std::size_t width = library.width != 0 ? library.width : 1;
            return "pixel (" + std::to_string(pixel % width) + ", " +
                   std::to_string(pixel / width) + ") byte " + std::to_string(i % 4) + ": " +
                   std::to_string(ours.pixels[i]) + " against " + std::to_string(library.pixels[i]);
        }
    }
    return "none";
}

// The same picture three ways: ours whole and streamed give the library's
// pixels. `ours` says whether our reader must take it (rather than leave it
// to the library).
void ExpectLibraryPixels(const std::string& name, const Bytes& bytes, bool ours) {
    const Decoded library = DecodeWhole(name, bytes, PictureDecoder::Readers::LibraryOnly);
    // Without the library's pixels there is nothing to compare with. The assertion leaves only
    // this function; the loop of the calling test goes on with its next case.
    ASSERT_EQ(library.stage, Stage::Decoded) << name;
    const Decoded whole = DecodeWhole(name, bytes, PictureDecoder::Readers::OwnWhereAble);
    EXPECT_EQ(whole.stage, Stage::Decoded) << name;
    // Compared as a truth value, so that a failure prints the first differing pixel and not both
    // pictures in full.
    EXPECT_TRUE(whole.pixels == library.pixels)
        << name << ": whole, first difference at " << FirstDifference(whole, library);
    const Decoded streamed = DecodeStreamed(name, bytes);
    // The whole decode can fall back on the library and still be right, so it does not show which
    // reader worked. The streamed one does, and is required to succeed here.
    if (ours) {
        ASSERT_EQ(streamed.stage, Stage::Decoded) << name;
    }
    if (streamed.stage == Stage::Decoded) {
        EXPECT_TRUE(streamed.pixels == library.pixels)
            << name << ": streamed, first difference at " << FirstDifference(streamed, library);
    } else {
        // The one other ending allowed is that the picture is left to the library; calling a sound
        // picture damaged would be an error.
        EXPECT_EQ(streamed.stage, Stage::NotStreamable) << name;
    }
}

struct PngCase {
    const char* name;
    PngPicture picture;
    bool ours;  // our reader decodes it (else it is the library's)
};

// Makes a tRNS value from a braced list. For the grey and RGB cases the bytes are 16-bit samples,
// not alphas.
Bytes Alphas(std::initializer_list<std::uint8_t> values) {
    return Bytes(values);
}

TEST(OwnReadersTest, PngOfEveryKindGivesTheLibrarysPixels) {
    // The `ours` column marks the border between the readers. Grey with tRNS is ours at 8 bits but
    // not at 2 or 4; a gamma of 1/1.8 is ours with a palette but not with RGB; 16-bit samples are
    // left to the library.
    const PngCase cases[] = {
        {"grey 8, odd width", Png(37, 11, 8, 0), true},
        {"grey 1", Png(29, 9, 1, 0), true},
        {"grey 2", Png(31, 7, 2, 0), true},
        {"grey 4", Png(33, 8, 4, 0), true},
        {"grey+alpha 8", Png(17, 12, 8, 4), true},
        {"RGB 8", Png(41, 13, 8, 2), true},
        {"RGBA 8", Png(23, 10, 8, 6), true},
        {"palette 8", Png(27, 9, 8, 3, 256), true},
        {"palette 1", Png(35, 6, 1, 3, 2), true},
        {"palette 2", Png(19, 6, 2, 3, 4), true},
        {"palette 4", Png(21, 7, 4, 3, 16), true},
        {"palette 8 with tRNS", Png(25, 8, 8, 3, 40, Alphas({0, 128, 255, 7})), true},
        {"palette 4 with tRNS", Png(13, 5, 4, 3, 16, Alphas({9, 0, 200})), true},
        {"palette 2, indices beyond a palette of 3", Png(17, 5, 2, 3, 3), true},
        {"grey 8 with tRNS", Png(15, 6, 8, 0, 0, Alphas({0, 37})), true},
        {"RGB 8 with tRNS", Png(15, 6, 8, 2, 0, Alphas({0, 37, 0, 74, 0, 111})), true},
        {"grey 2 with tRNS: the library's", Png(15, 6, 2, 0, 0, Alphas({0, 2})), false},
        {"grey 4 with tRNS: the library's", Png(15, 6, 4, 0, 0, Alphas({0, 9})), false},
        {"palette 8, indices beyond a palette of 50", Png(27, 9, 8, 3, 50), true},
        {"palette 4, indices beyond a palette of 5", Png(27, 9, 4, 3, 5), true},
        {"palette 1, indices beyond a palette of 1", Png(27, 9, 1, 3, 1), true},
        {"RGB, one row", Png(301, 1, 8, 2), true},
        {"RGBA, one column", Png(1, 257, 8, 6), true},
        {"grey 1, one column", Png(1, 40, 1, 0), true},
        {"RGB with gamma 1/2.2", Png(19, 9, 8, 2, 0, {}, 45455), true},
        {"RGBA with sRGB", WithSrgb(Png(19, 9, 8, 6)), true},
        {"grey 2 with sRGB and gamma 1/2.2", WithSrgb(Png(19, 9, 2, 0, 0, {}, 45455)), true},
        {"palette 8 with gamma 1/1.8", Png(19, 9, 8, 3, 50, {}, 55556), true},
        {"RGB with gamma 1/1.8: the library's", Png(19, 9, 8, 2, 0, {}, 55556), false},
        {"grey 16: the library's", Png(9, 4, 16, 0), false},
        {"RGBA 16: the library's", Png(9, 4, 16, 6), false},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = MakePng(c.picture);
        // `png` is declared before the source and the reader, so it outlives both.
        FileBytes source = FileBytes::InMemory(png.data(), png.size());
        PngRows reader(source);
        // Start must give a first row exactly for the cases marked as ours. A picture that quietly
        // moved to the library would otherwise keep its right pixels and go unnoticed.
        EXPECT_EQ(reader.Start() == PngRows::Ending::Row, c.ours);
        ExpectLibraryPixels("case.png", png, c.ours);
    }
}

TEST(OwnReadersTest, BmpOfBothDepthsAndBothWaysUpGivesTheLibrarysPixels) {
    for (const int bits : {24, 32}) {
        for (const bool topDown : {false, true}) {
            // The widths vary the padding at 24 bits: 13 and 1 need one byte, 31 needs three, 64
            // none. At 32 bits no row is padded.
            for (const auto& [width, height] :
                 {std::pair<std::uint32_t, std::uint32_t>{13, 7}, {1, 9}, {31, 1}, {64, 3}}) {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + (topDown ? "top-down " : "") +
                             std::to_string(width) + "x" + std::to_string(height));
                ExpectLibraryPixels("case.bmp", MakeBmp(width, height, bits, topDown), true);
            }
        }
    }
    // The last row's padding may be left out of the file.
    ExpectLibraryPixels("unpadded.bmp", MakeBmp(13, 5, 24, false, false), true);
}

// A file that cannot be opened gives no bytes rather than an error.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(OwnReadersTest, EveryPngAndBmpOfTheSamplesAndTestsGivesTheLibrarysPixels) {
    const std::filesystem::path source = std::filesystem::path(HALVORA_SOURCE_DIR);
    std::size_t compared = 0;
    for (const char* folder : {"samples", "tests/data"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
            const std::string extension = entry.path().extension().string();
            // The extension is compared as written, so a name ending in .PNG is passed over.
            if (!entry.is_regular_file() || (extension != ".png" && extension != ".bmp")) {
                continue;
            }
            const Bytes bytes = ReadFile(entry.path());
            const std::string name = entry.path().filename().string();
            const Decoded library = DecodeWhole(name, bytes, PictureDecoder::Readers::LibraryOnly);
            const Decoded whole = DecodeWhole(name, bytes, PictureDecoder::Readers::OwnWhereAble);
            SCOPED_TRACE(entry.path().string());
            if (library.stage != Stage::Decoded) {
                // A file the library refuses: ours refuse it too (an end that
                // cuts the data is said as such by ours).
                EXPECT_NE(whole.stage, Stage::Decoded);
                continue;
            }
            ++compared;
            EXPECT_EQ(whole.stage, Stage::Decoded);
            EXPECT_TRUE(whole.pixels == library.pixels)
                << "first difference at " << FirstDifference(whole, library);
            const Decoded streamed = DecodeStreamed(name, bytes);
            // A picture the streamed reader does not decode is accepted here, whatever its ending;
            // only pixels it does hand over are checked.
            if (streamed.stage == Stage::Decoded) {
                EXPECT_TRUE(streamed.pixels == library.pixels)
                    << "streamed, first difference at " << FirstDifference(streamed, library);
            }
        }
    }
    EXPECT_GE(compared, 8u);  // the folders were found
}

// Faults made in a sound PNG: the endings of the whole decode (ours and the
// library's) and of the streamed reader.
struct Fault {
    const char* name;
    std::function<void(Bytes&)> make;
    Stage library;  // the whole decode by the library alone
    Stage whole;    // the whole decode with our readers
    // The streamed reader has an ending of its own for what it leaves to the whole decode, so this
    // can be NotStreamable where the other two name a fault.
    Stage streamed;
};

// The offset of the n-th chunk of `type` (its length field).
std::size_t ChunkAt(const Bytes& png, const char* type, int n = 0) {
    // Starts after the signature and goes from chunk to chunk by their lengths, so a type name
    // that happens to occur within compressed data is not taken for a chunk.
    for (std::size_t position = 8; position + 8 <= png.size();) {
        const std::uint32_t length = std::uint32_t{png[position]} << 24 |
                                     std::uint32_t{png[position + 1]} << 16 |
                                     std::uint32_t{png[position + 2]} << 8 | png[position + 3];
        // `n` is counted down only when the type matches, so 1 finds the second chunk of that
        // type.
        if (std::memcmp(png.data() + position + 4, type, 4) == 0 && n-- == 0) {
            return position;
        }
        // A chunk has 12 bytes besides its data: length, type and CRC, 4 each.
        position += 12 + length;
    }
    // Not found gives the end of the file, which is no chunk, so callers should ask for types that
    // MakePng has written.
    return png.size();
}

// Recomputes the CRC of the chunk whose length field is at `chunk`. It trusts that length to find
// both the data and the CRC, so a changed length must be stored first.
void FixCrc(Bytes& png, std::size_t chunk) {
    const std::uint32_t length = std::uint32_t{png[chunk]} << 24 |
                                 std::uint32_t{png[chunk + 1]} << 16 |
                                 std::uint32_t{png[chunk + 2]} << 8 | png[chunk + 3];
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + chunk + 4, length + 4));
    for (int i = 0; i < 4; ++i) {
        // The CRC follows the 8 bytes of length and type and the data: for 100 bytes of data it is
        // at chunk + 108.
        png[chunk + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
}

TEST(OwnReadersTest, PngWithFaultsIsRefusedWithTheLibrarysEnding) {
    // Large enough that the second IDAT is much longer than the 40 bytes the first fault keeps of
    // it.
    const PngPicture sound = Png(64, 48, 8, 2);
    // For a file that ends early the library says only Damaged, while ours say Incomplete. The
    // wrong checksum is made by changing byte 12 of the chunk's data and leaving the stored CRC
    // alone.
    const Fault faults[] = {
        {"IDAT cut, IEND lost", [](Bytes& png) { png.resize(ChunkAt(png, "IDAT", 1) + 8 + 40); },
         Stage::Damaged, Stage::Incomplete, Stage::Incomplete},
        {"IDAT checksum wrong", [](Bytes& png) { png[ChunkAt(png, "IDAT", 1) + 20] ^= 0x55; },
         Stage::Damaged, Stage::Damaged, Stage::Damaged},
        {"deflate data wrong, checksum right",
         [](Bytes& png) {
             const std::size_t chunk = ChunkAt(png, "IDAT", 0);
             // The two bytes of the zlib header stay as they were. With the CRC made right again,
             // only the inflating can notice this fault.
             for (std::size_t i = 10; i < 30; ++i) {
                 png[chunk + 8 + i] = 0xFF;
             }
             FixCrc(png, chunk);
         },
         Stage::Damaged, Stage::Damaged, Stage::Damaged},
        {"no IDAT",
         [](Bytes& png) {
             // Both IDAT chunks lie between these two offsets, and both offsets are found before
             // anything is erased.
             const std::size_t first = ChunkAt(png, "IDAT", 0);
             png.erase(png.begin() + static_cast<std::ptrdiff_t>(first),
                       png.begin() + static_cast<std::ptrdiff_t>(ChunkAt(png, "IEND")));
         },
         Stage::Incomplete, Stage::Incomplete, Stage::NotStreamable},
        {"Adler-32 wrong",
         [](Bytes& png) {
             const std::size_t chunk = ChunkAt(png, "IDAT", 1);
             // The 4 bytes before IEND are the chunk's CRC, so the fifth from there is the last
             // byte of data and so of the Adler-32. With the CRC corrected, the pixels are all
             // right and only the stream's own checksum is wrong.
             png[ChunkAt(png, "IEND") - 5] ^= 0x5A;  // the stream's last byte
             FixCrc(png, chunk);
         },
         Stage::Damaged, Stage::Damaged, Stage::Damaged},
        {"bytes after the deflate stream: ignored",
         [](Bytes& png) {
             const std::size_t chunk = ChunkAt(png, "IDAT", 1);
             // The end of the chunk's data, where its CRC starts. The added bytes go in there, and
             // `chunk`, which lies before them, stays valid.
             const std::size_t end = ChunkAt(png, "IEND") - 4;
             png.insert(png.begin() + static_cast<std::ptrdiff_t>(end), 8, 0x6A);
             // The old length plus 8: `end` is chunk + 8 + the old length. It is written before
             // FixCrc, which reads it to know how much to cover.
             const std::uint32_t length = static_cast<std::uint32_t>(end + 8 - chunk - 8);
             for (int i = 0; i < 4; ++i) {
                 png[chunk + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
             }
             FixCrc(png, chunk);
         },
         Stage::Decoded, Stage::Decoded, Stage::Decoded},
        {"IEND checksum wrong", [](Bytes& png) { png[png.size() - 1] ^= 1; }, Stage::Damaged,
         Stage::Damaged, Stage::Damaged},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Each fault starts from a fresh copy of the sound file, so faults do not add up.
        Bytes png = MakePng(sound);
        fault.make(png);
        const Decoded library = DecodeWhole("fault.png", png, PictureDecoder::Readers::LibraryOnly);
        const Decoded whole = DecodeWhole("fault.png", png, PictureDecoder::Readers::OwnWhereAble);
        const Decoded streamed = DecodeStreamed("fault.png", png);
        EXPECT_EQ(library.stage, fault.library);
        EXPECT_EQ(whole.stage, fault.whole);
        EXPECT_EQ(streamed.stage, fault.streamed);
    }
}

TEST(OwnReadersTest, PngWithTooFewRowsOrAHugeHeaderIsRefused) {
    PngPicture cut = Png(40, 30, 8, 6);
    // The compressed stream is complete and its checksums are right; it just holds 29 rows of the
    // 30 declared. That is why the ending is Damaged and not Incomplete.
    cut.rowsWritten = 29;
    const Bytes fewer = MakePng(cut);
    EXPECT_EQ(DecodeWhole("few.png", fewer, PictureDecoder::Readers::LibraryOnly).stage,
              Stage::Damaged);
    EXPECT_EQ(DecodeWhole("few.png", fewer, PictureDecoder::Readers::OwnWhereAble).stage,
              Stage::Damaged);
    EXPECT_EQ(DecodeStreamed("few.png", fewer).stage, Stage::Damaged);

    // Sides the library's reader refuses are left to it, before any row.
    PngPicture wide = Png(PngRows::MaxSide + 1, 1, 8, 0);
    wide.rowsWritten = 1;
    const Bytes huge = MakePng(wide);
    FileBytes source = FileBytes::InMemory(huge.data(), huge.size());
    PngRows reader(source);
    EXPECT_EQ(reader.Start(), PngRows::Ending::NotOurs);
    EXPECT_EQ(DecodeStreamed("huge.png", huge).stage, Stage::NotStreamable);
    // The two stages are compared with each other and none is named, because the ending of such a
    // file is the library's to choose.
    EXPECT_EQ(DecodeWhole("huge.png", huge, PictureDecoder::Readers::OwnWhereAble).stage,
              DecodeWhole("huge.png", huge, PictureDecoder::Readers::LibraryOnly).stage);
}

// Our readers hold no bitmap of the library's: a picture that fits the
// decoding's memory only without one is decoded by them and refused by the
// library's path.
TEST(OwnReadersTest, APictureThatFitsOnlyWithoutTheLibrarysBitmapIsDecodedByOurs) {
    for (const auto& [name, bytes] :
         {std::pair<std::string, Bytes>{"fits.png", MakePng(Png(1500, 1500, 8, 2))},
          {"fits.bmp", MakeBmp(1500, 1500, 24, false)}}) {
        SCOPED_TRACE(name);
        // The file, the rows handed over and 5 MiB: below the library's
        // need with its bitmap of 3 bytes a pixel.
        const std::uint64_t limit = bytes.size() + 1500 * 1500 * 4 + (std::uint64_t{5} << 20);
        // The bitmap alone needs 1500 x 1500 x 3 = 6,750,000 bytes, more than the 5,242,880 left
        // over once the file and the rows are counted.
        EXPECT_EQ(DecodeWhole(name, bytes, PictureDecoder::Readers::LibraryOnly, limit).stage,
                  Stage::TooLarge);
        // The same limit is enough for our readers, which need only their working buffers besides
        // the file and the rows. One that began to keep a whole picture of its own would fail
        // here.
        EXPECT_EQ(DecodeWhole(name, bytes, PictureDecoder::Readers::OwnWhereAble, limit).stage,
                  Stage::Decoded);
    }
}

}  // namespace

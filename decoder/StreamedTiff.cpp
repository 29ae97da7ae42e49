// The TIFF library reads through procedures of our own (pread on the
// descriptor, no mapping); its messages are dropped, the return values say
// what went wrong.
#include "decoder/StreamedTiff.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace Orvo::Decoder::StreamedTiff {

namespace {

using Loader::DecodeProtocol::Reply;
using Loader::DecodeProtocol::Stage;

// The reply comes in by value, so the caller's copy keeps its old stage and the size and format
// filled in so far travel with the result. The error number stays 0 unless a system call or the
// row writer gave one.
Reply Ended(Reply reply, Stage stage, int errorNumber = 0) {
    reply.stage = stage;
    reply.errorNumber = errorNumber;
    return reply;
}

// The file as the library sees it: read where it last sought.
struct Input {
    // Borrowed from the caller; CloseInput leaves it open.
    int fd = -1;
    // The size fstat gave before the library opened the file; end-relative seeks and the check of
    // strips and tiles rest on it.
    std::uint64_t size = 0;
    // Kept here because pread neither uses nor moves the descriptor's own offset.
    std::uint64_t position = 0;
    int readError = 0;   // errno of a failed read
    bool ended = false;  // a read came up short: the file is shorter than its data
};

// Loops because pread may return fewer bytes than asked: with 100 wanted and 60 read, the next
// call asks for 40 at position + 60. The library sees just a short count, so the reason is left in
// Input, where Read's `stopped` looks for it.
tmsize_t ReadInput(thandle_t handle, void* target, tmsize_t wanted) {
    auto* input = static_cast<Input*>(handle);
    auto* into = static_cast<std::uint8_t*>(target);
    tmsize_t got = 0;
    while (got < wanted) {
        const ssize_t n =
            pread(input->fd, into + got, static_cast<std::size_t>(wanted - got),
                  static_cast<off_t>(input->position + static_cast<std::uint64_t>(got)));
        // A signal that interrupts the read is no failure; the same range is asked for again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Zero means end of file and a negative result a failed read. Only one of the two is
            // recorded, since they end in different stages.
            input->ended = n == 0;
            input->readError = n < 0 ? errno : 0;
            break;
        }
        got += n;
    }
    // Moves on by the bytes really read, also after a short read.
    input->position += static_cast<std::uint64_t>(got);
    return got;
}

// Refuses every write; the file is opened for reading only.
tmsize_t WriteInput(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t SeekInput(thandle_t handle, toff_t offset, int whence) {
    auto* input = static_cast<Input*>(handle);
    switch (whence) {
        case SEEK_SET:
            input->position = offset;
            break;
        case SEEK_CUR:
            // The offset type is unsigned, so a step back of 8 arrives as 2^64 - 8, and the sum
            // wraps to the right place: from 100 it gives 92.
            input->position += offset;
            break;
        case SEEK_END:
            input->position = input->size + offset;
            break;
        default:
            return static_cast<toff_t>(-1);
    }
    return input->position;
}

// Reports success without closing anything, as the descriptor belongs to Read's caller.
int CloseInput(thandle_t) {
    return 0;
}

toff_t InputSize(thandle_t handle) {
    return static_cast<Input*>(handle)->size;
}

// Zero tells the library that no mapping is available, so that it reads through ReadInput.
int MapInput(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapInput(thandle_t, void*, toff_t) {}

void Quiet(const char*, const char*, va_list) {}

// Lets a unique_ptr close the library's handle on every way out of Read.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// How the file's samples become four bytes a pixel.
enum class Layout { Rgb, Rgba, Grey, BilevelBlackIsZero, BilevelWhiteIsZero };

// One row of the file's samples widened into blue, green, red, alpha.
void Widen(Layout layout, const std::uint8_t* source, std::uint32_t width, std::uint8_t* target) {
    switch (layout) {
        case Layout::Rgb:
            for (std::uint32_t x = 0; x < width; ++x, source += 3, target += 4) {
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
                target[3] = 0xFF;
            }
            return;
        case Layout::Rgba:
            for (std::uint32_t x = 0; x < width; ++x, source += 4, target += 4) {
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
                target[3] = source[3];
            }
            return;
        case Layout::Grey:
            for (std::uint32_t x = 0; x < width; ++x, target += 4) {
                target[0] = target[1] = target[2] = source[x];
                target[3] = 0xFF;
            }
            return;
        case Layout::BilevelBlackIsZero:
        case Layout::BilevelWhiteIsZero: {
            // One loop serves both polarities: a pixel is white when its bit equals this flag.
            // With black as zero a set bit gives 0xFF, with white as zero it gives 0.
            const bool setIsWhite = layout == Layout::BilevelBlackIsZero;
            for (std::uint32_t x = 0; x < width; ++x, target += 4) {
                // The leftmost pixel is the highest bit of its byte: pixel 10 is in byte 1,
                // shifted right by 5.
                const bool set = (source[x / 8] >> (7 - x % 8) & 1) != 0;
                target[0] = target[1] = target[2] = set == setIsWhite ? 0xFF : 0;
                target[3] = 0xFF;
            }
            return;
        }
    }
}

// The layout of a picture this reader takes; false for any other.
bool LayoutOf(TIFF* tiff, Layout& layout) {
    std::uint16_t bits = 0;
    std::uint16_t samples = 0;
    std::uint16_t photometric = 0;
    std::uint16_t planar = 0;
    std::uint16_t compression = 0;
    // Photometric is asked for without a default, so a file that lacks the tag is refused rather
    // than guessed at.
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) != 1 ||
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 ||
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) != 1 ||
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) != 1) {
        return false;
    }
    // Widen expects a pixel's samples side by side, so separate colour planes are refused.
    // Compressions other than the two JPEG kinds pass, and the library undoes them as it reads.
    if (planar != PLANARCONFIG_CONTIG || compression == COMPRESSION_JPEG ||
        compression == COMPRESSION_OJPEG) {
        return false;
    }
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    // The tag is optional; without it the count is set to 0 and extraKinds is not looked at.
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) != 1) {
        extraCount = 0;
    }
    if (photometric == PHOTOMETRIC_RGB && bits == 8 && samples == 3 && extraCount == 0) {
        layout = Layout::Rgb;
        return true;
    }
    // A fourth sample passes as alpha even when the file does not declare its kind. Associated
    // alpha is refused: its colours are already multiplied by alpha, and Widen copies samples as
    // they are.
    if (photometric == PHOTOMETRIC_RGB && bits == 8 && samples == 4 &&
        (extraCount == 0 || (extraCount == 1 && extraKinds[0] != EXTRASAMPLE_ASSOCALPHA))) {
        layout = Layout::Rgba;
        return true;
    }
    if (photometric == PHOTOMETRIC_MINISBLACK && bits == 8 && samples == 1) {
        layout = Layout::Grey;
        return true;
    }
    // Tiled bilevel pictures are refused because the tile path in Read copies whole bytes per
    // pixel.
    if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
        bits == 1 && samples == 1 && !TIFFIsTiled(tiff)) {
        layout = photometric == PHOTOMETRIC_MINISBLACK ? Layout::BilevelBlackIsZero
                                                       : Layout::BilevelWhiteIsZero;
        return true;
    }
    return false;
}

// A row of tiles larger than this is left to the whole-picture decoder.
constexpr std::uint64_t TileRowLimit = std::uint64_t{256} << 20;

}  // namespace

// Everything that can be judged from the header is checked before the size is announced, and the
// strips and tiles before the first row. A failed allocation leaves as std::bad_alloc, which
// StreamedReader::Read turns into OutOfMemory.
Reply Read(Reply reply, int fd, const StreamedReader::SizeAnnouncer& announce,
           const StreamedReader::RowWriter& writer) {
    std::snprintf(reply.formatName, sizeof reply.formatName, "%s", "TIFF");
    std::uint8_t magic[4] = {};
    // Classic (42) or big (43) TIFF, either byte order.
    if (pread(fd, magic, sizeof magic, 0) != sizeof magic) {
        return Ended(reply, Stage::NotStreamable);
    }
    // The byte order decides where the zero byte lies: 'I' 'I' 42 0 in little-endian files, 'M'
    // 'M' 0 42 in big-endian ones.
    const bool little = magic[0] == 'I' && magic[1] == 'I' && magic[3] == 0;
    const bool big = magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0;
    if (!((little && (magic[2] == 42 || magic[2] == 43)) ||
          (big && (magic[3] == 42 || magic[3] == 43)))) {
        return Ended(reply, Stage::NotStreamable);
    }
    // The size through the fstat system call itself: the filter refuses
    // newfstatat, which the C library's fstat uses.
    struct stat status {};
    if (syscall(SYS_fstat, fd, &status) != 0 || status.st_size <= 0) {
        return Ended(reply, Stage::NotStreamable);
    }
    // These handlers are global to the library, not tied to one open file, and are set before the
    // open so that its messages are dropped too.
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    // Declared before the handle so that it outlives it: closing the handle still calls back with
    // this address.
    Input input{fd, static_cast<std::uint64_t>(status.st_size)};
    // The "m" in the mode turns off memory mapping.
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpen("picture", "rm", &input, ReadInput,
                                                                WriteInput, SeekInput, CloseInput,
                                                                InputSize, MapInput, UnmapInput));
    Layout layout = Layout::Rgb;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A file with more than one directory is not taken.
    if (!tiff || TIFFNumberOfDirectories(tiff.get()) != 1 || !TIFFSetDirectory(tiff.get(), 0) ||
        !LayoutOf(tiff.get(), layout) ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0) {
        return Ended(reply, Stage::NotStreamable);
    }
    const bool tiled = TIFFIsTiled(tiff.get()) != 0;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    if (tiled && (TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &tileWidth) != 1 ||
                  TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tileHeight) != 1 ||
                  tileWidth == 0 || tileHeight == 0)) {
        return Ended(reply, Stage::NotStreamable);
    }
    // Only the tile path uses this. The 1 is right for grey; bilevel gets it too, but LayoutOf
    // never accepts that layout in tiles.
    const std::uint32_t pixelBytes = layout == Layout::Rgb ? 3 : layout == Layout::Rgba ? 4 : 1;
    // Rounded up, so a partly filled last column counts: width 1000 with tiles of 256 gives 4.
    const std::uint64_t tilesAcross =
        tiled ? (std::uint64_t{width} + tileWidth - 1) / tileWidth : 0;
    if (tiled && tilesAcross * tileWidth * tileHeight * pixelBytes > TileRowLimit) {
        return Ended(reply, Stage::NotStreamable);
    }
    reply.width = width;
    reply.height = height;
    reply.bitDepth = layout == Layout::Rgb    ? 24
                     : layout == Layout::Rgba ? 32
                     : layout == Layout::Grey ? 8
                                              : 1;
    announce(width, height);

    // Every strip or tile inside the file, before any row.
    const std::uint32_t pieces =
        tiled ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
    for (std::uint32_t piece = 0; piece < pieces; ++piece) {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff.get(), piece, &failed);
        const std::uint64_t bytes = TIFFGetStrileByteCountWithErr(tiff.get(), piece, &failed);
        // The offset is compared first so that the subtraction cannot wrap. In a file of 1000
        // bytes, a piece of 200 at offset 900 fails, as only 100 remain. An empty piece counts as
        // missing data.
        if (failed != 0 || bytes == 0 || offset > input.size || bytes > input.size - offset) {
            return Ended(reply, Stage::Incomplete);
        }
    }
    // A failed read outranks a short one; if neither was recorded, the bytes were there but the
    // library could not decode them.
    auto stopped = [&]() {
        if (input.readError != 0) {
            return Ended(reply, Stage::Unreadable, input.readError);
        }
        return Ended(reply, input.ended ? Stage::Incomplete : Stage::Damaged);
    };
    std::vector<std::uint8_t> row(std::size_t{width} * 4);
    if (!tiled) {
        const tmsize_t lineBytes = TIFFScanlineSize(tiff.get());
        if (lineBytes <= 0) {
            return Ended(reply, Stage::NotStreamable);
        }
        std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
        // Rows are asked for strictly in order, which lets the library decode a compressed strip
        // straight through.
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff.get(), line.data(), y, 0) != 1) {
                return stopped();
            }
            Widen(layout, line.data(), width, row.data());
            if (!writer(row.data())) {
                return Ended(reply, Stage::NoPixels, errno);
            }
        }
        return Ended(reply, Stage::Decoded);
    }
    // A row of tiles at a time, laid side by side, then handed on row by row.
    const std::size_t bandRowBytes = static_cast<std::size_t>(tilesAcross) * tileWidth * pixelBytes;
    std::vector<std::uint8_t> band(bandRowBytes * tileHeight);
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tiff.get())));
    const std::size_t tileRowBytes = std::size_t{tileWidth} * pixelBytes;
    // The copy below takes tileHeight full rows from this buffer, so a smaller tile size from the
    // library is refused.
    if (tile.size() < tileRowBytes * tileHeight) {
        return Ended(reply, Stage::NotStreamable);
    }
    for (std::uint32_t top = 0; top < height; top += tileHeight) {
        for (std::uint64_t across = 0; across < tilesAcross; ++across) {
            const auto left = static_cast<std::uint32_t>(across * tileWidth);
            if (TIFFReadTile(tiff.get(), tile.data(), left, top, 0, 0) < 0) {
                return stopped();
            }
            for (std::uint32_t y = 0; y < tileHeight; ++y) {
                std::memcpy(band.data() + bandRowBytes * y + std::size_t{left} * pixelBytes,
                            tile.data() + tileRowBytes * y, tileRowBytes);
            }
        }
        // The last band may reach below the picture: at height 600 with tiles of 256, the band at
        // 512 hands on 88 rows.
        const std::uint32_t rows = std::min(tileHeight, height - top);
        for (std::uint32_t y = 0; y < rows; ++y) {
            Widen(layout, band.data() + bandRowBytes * y, width, row.data());
            if (!writer(row.data())) {
                return Ended(reply, Stage::NoPixels, errno);
            }
        }
    }
    return Ended(reply, Stage::Decoded);
}

}  // namespace Orvo::Decoder::StreamedTiff

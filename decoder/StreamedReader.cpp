// StreamedReader: our own BMP and PNM row readers over pread, and libpng's
// row reader over read.
#include "decoder/StreamedReader.h"

#include <png.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "decoder/StreamedTiff.h"

namespace Orvo::Decoder {

namespace {

using Loader::DecodeProtocol::Reply;
using Loader::DecodeProtocol::Stage;

// The format of a name, from its extension.
enum class Kind { None, Bmp, Pnm, Png, Tiff, Tga };

Kind KindOf(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return Kind::None;
    }
    std::string extension = fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "bmp") {
        return Kind::Bmp;
    }
    if (extension == "pbm" || extension == "pgm" || extension == "ppm") {
        return Kind::Pnm;
    }
    if (extension == "png") {
        return Kind::Png;
    }
    if (extension == "tif" || extension == "tiff") {
        return Kind::Tiff;
    }
    if (extension == "tga") {
        return Kind::Tga;
    }
    return Kind::None;
}

Reply Stopped(Reply reply, Stage stage, int errorNumber = 0) {
    reply.stage = stage;
    reply.errorNumber = errorNumber;
    return reply;
}

void CopyName(char (&target)[Loader::DecodeProtocol::FormatNameBytes], const char* name) {
    std::memset(target, 0, sizeof target);
    std::strncpy(target, name, sizeof target - 1);
}

// Reads exactly `bytes` at `offset`; false when the file holds fewer (errno 0)
// or the read fails (errno set).
bool ReadAt(int fd, std::uint8_t* target, std::size_t bytes, std::uint64_t offset) {
    while (bytes > 0) {
        const ssize_t n = pread(fd, target, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = 0;
            }
            return false;
        }
        target += n;
        bytes -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// The file's size through the fstat system call itself: the filter refuses
// newfstatat, which the C library's fstat uses, and the reader runs confined.
std::uint64_t FileSize(int fd) {
    struct stat status {};
    return syscall(SYS_fstat, fd, &status) == 0 && status.st_size > 0
               ? static_cast<std::uint64_t>(status.st_size)
               : 0;
}

std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint16_t Little16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Where a picture's rows lie in its file: one after another from `start`,
// the top row first or (bottomUp) last.
struct RowLayout {
    std::uint64_t start = 0;
    std::uint64_t rowBytes = 0;
    bool bottomUp = false;
};

// The bytes read at once: a block of whole rows, read in the file's order
// (a file read backwards row by row gets no read-ahead).
constexpr std::size_t BlockBytes = std::size_t{4} << 20;

// The rows of the picture, read a block at a time, each widened to four
// bytes a pixel by `widen` and written, the top row first.
template <typename Widen>
Reply WriteRows(Reply reply, int fd, const RowLayout& layout, Widen widen,
                const StreamedReader::RowWriter& writer) {
    const auto rowBytes = static_cast<std::size_t>(layout.rowBytes);
    const std::uint32_t blockRows = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(BlockBytes / std::max<std::size_t>(rowBytes, 1), 1, reply.height));
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> row;
    try {
        block.resize(rowBytes * blockRows);
        row.resize(std::size_t{reply.width} * 4);
    } catch (const std::bad_alloc&) {
        return Stopped(reply, Stage::OutOfMemory);
    }
    for (std::uint32_t first = 0; first < reply.height; first += blockRows) {
        const std::uint32_t count = std::min(blockRows, reply.height - first);
        // The block's first row in the file: its top row, or (bottom-up) its
        // bottom row.
        const std::uint64_t fileRow =
            layout.bottomUp ? std::uint64_t{reply.height} - first - count : first;
        if (!ReadAt(fd, block.data(), rowBytes * count, layout.start + layout.rowBytes * fileRow)) {
            return errno == 0 ? Stopped(reply, Stage::Incomplete)
                              : Stopped(reply, Stage::Unreadable, errno);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t inBlock = layout.bottomUp ? count - 1 - i : i;
            widen(block.data() + rowBytes * inBlock, row.data());
            if (!writer(row.data())) {
                return Stopped(reply, Stage::NoPixels, errno);
            }
        }
    }
    return Stopped(reply, Stage::Decoded);
}

Reply ReadBmp(Reply reply, int fd, const StreamedReader::SizeAnnouncer& announce,
              const StreamedReader::RowWriter& writer) {
    CopyName(reply.formatName, "BMP");
    std::uint8_t header[54] = {};
    if (!ReadAt(fd, header, sizeof header, 0) || header[0] != 'B' || header[1] != 'M') {
        return Stopped(reply, Stage::NotStreamable);
    }
    const std::uint32_t offset = Little32(header + 10);
    const std::uint32_t infoSize = Little32(header + 14);
    const auto width = static_cast<std::int32_t>(Little32(header + 18));
    const auto height = static_cast<std::int32_t>(Little32(header + 22));
    const std::uint16_t planes = Little16(header + 26);
    const std::uint16_t bits = Little16(header + 28);
    const std::uint32_t compression = Little32(header + 30);
    if (infoSize != 40 || planes != 1 || (bits != 24 && bits != 32) || compression != 0 ||
        width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min() ||
        offset < 54) {
        return Stopped(reply, Stage::NotStreamable);
    }
    const bool bottomUp = height > 0;
    reply.width = static_cast<std::uint32_t>(width);
    reply.height = static_cast<std::uint32_t>(bottomUp ? height : -height);
    reply.bitDepth = bits;
    announce(reply.width, reply.height);
    const std::uint64_t rowBytes = (std::uint64_t{reply.width} * bits + 31) / 32 * 4;
    if (FileSize(fd) < offset + rowBytes * reply.height) {
        return Stopped(reply, Stage::Incomplete);
    }
    const RowLayout layout{offset, rowBytes, bottomUp};
    const std::uint32_t w = reply.width;
    if (bits == 32) {
        return WriteRows(
            reply, fd, layout,
            [w](const std::uint8_t* source, std::uint8_t* target) {
                std::memcpy(target, source, std::size_t{w} * 4);
            },
            writer);
    }
    return WriteRows(
        reply, fd, layout,
        [w](const std::uint8_t* source, std::uint8_t* target) {
            for (std::uint32_t x = 0; x < w; ++x, source += 3, target += 4) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
                target[3] = 0xFF;
            }
        },
        writer);
}

// An uncompressed true-colour TGA of 24 or 32 bits or grey TGA of 8, rows
// left to right, the
// bottom row first or (descriptor bit 5) the top row. The format has no
// signature: a header of any other kind (a colour map, compression, another
// depth, rows right to left) is not streamed, and neither is the file of
// another format that a .tga name may hide, whose first bytes never make
// such a header.
Reply ReadTga(Reply reply, int fd, const StreamedReader::SizeAnnouncer& announce,
              const StreamedReader::RowWriter& writer) {
    CopyName(reply.formatName, "TARGA");
    std::uint8_t header[18] = {};
    if (!ReadAt(fd, header, sizeof header, 0)) {
        return Stopped(reply, Stage::NotStreamable);
    }
    const std::uint8_t idLength = header[0];
    const std::uint8_t colourMapType = header[1];
    const std::uint8_t imageType = header[2];
    const std::uint16_t width = Little16(header + 12);
    const std::uint16_t height = Little16(header + 14);
    const std::uint8_t bits = header[16];
    const std::uint8_t descriptor = header[17];
    const std::uint8_t alphaBits = descriptor & 0x0F;
    const bool grey = imageType == 3;
    if (colourMapType != 0 || (imageType != 2 && !grey) || (grey && bits != 8) ||
        (!grey && bits != 24 && bits != 32) || width == 0 || height == 0 ||
        (descriptor & 0xD0) != 0 || (bits != 32 && alphaBits != 0) ||
        (bits == 32 && alphaBits != 0 && alphaBits != 8)) {
        return Stopped(reply, Stage::NotStreamable);
    }
    reply.width = width;
    reply.height = height;
    reply.bitDepth = bits;
    announce(reply.width, reply.height);
    const std::uint64_t start = sizeof header + std::uint64_t{idLength};
    const std::uint64_t rowBytes = std::uint64_t{width} * (bits / 8);
    if (FileSize(fd) < start + rowBytes * height) {
        return Stopped(reply, Stage::Incomplete);
    }
    const RowLayout layout{start, rowBytes, (descriptor & 0x20) == 0};
    const std::uint32_t w = reply.width;
    if (grey) {
        return WriteRows(
            reply, fd, layout,
            [w](const std::uint8_t* source, std::uint8_t* target) {
                for (std::uint32_t x = 0; x < w; ++x, target += 4) {
                    target[0] = target[1] = target[2] = source[x];
                    target[3] = 0xFF;
                }
            },
            writer);
    }
    if (bits == 32) {
        return WriteRows(
            reply, fd, layout,
            [w](const std::uint8_t* source, std::uint8_t* target) {
                std::memcpy(target, source, std::size_t{w} * 4);
            },
            writer);
    }
    return WriteRows(
        reply, fd, layout,
        [w](const std::uint8_t* source, std::uint8_t* target) {
            for (std::uint32_t x = 0; x < w; ++x, source += 3, target += 4) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
                target[3] = 0xFF;
            }
        },
        writer);
}

// A decimal number of a PNM header, skipping whitespace and comments.
bool ReadPnmNumber(const std::uint8_t* data, std::size_t size, std::size_t& position,
                   std::uint64_t& value) {
    for (;;) {
        while (position < size && std::isspace(data[position]) != 0) {
            ++position;
        }
        if (position < size && data[position] == '#') {
            while (position < size && data[position] != '\n' && data[position] != '\r') {
                ++position;
            }
            continue;
        }
        break;
    }
    if (position >= size || std::isdigit(data[position]) == 0) {
        return false;
    }
    value = 0;
    while (position < size && std::isdigit(data[position]) != 0) {
        value = value * 10 + static_cast<std::uint64_t>(data[position] - '0');
        if (value > 0x7FFFFFFFu) {
            return false;
        }
        ++position;
    }
    return true;
}

Reply ReadPnm(Reply reply, const std::string& fileName, int fd,
              const StreamedReader::SizeAnnouncer& announce,
              const StreamedReader::RowWriter& writer) {
    // The header lies in the first few hundred bytes but for long comments.
    std::uint8_t header[1024] = {};
    const ssize_t got = pread(fd, header, sizeof header, 0);
    if (got < 3 || header[0] != 'P') {
        return Stopped(reply, Stage::NotStreamable);
    }
    const char kind = static_cast<char>(header[1]);
    const char wanted = static_cast<char>(std::tolower(fileName[fileName.size() - 2]));
    // The name's family must be the content's: P4 a PBM, P5 a PGM, P6 a PPM.
    if ((kind == '4' && wanted != 'b') || (kind == '5' && wanted != 'g') ||
        (kind == '6' && wanted != 'p') || kind < '4' || kind > '6') {
        return Stopped(reply, Stage::NotStreamable);
    }
    CopyName(reply.formatName, kind == '4' ? "PBM" : kind == '5' ? "PGM" : "PPM");
    const auto size = static_cast<std::size_t>(got);
    std::size_t position = 2;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t maximum = 1;
    if (!ReadPnmNumber(header, size, position, width) ||
        !ReadPnmNumber(header, size, position, height) ||
        (kind != '4' && !ReadPnmNumber(header, size, position, maximum)) || position >= size ||
        std::isspace(header[position]) == 0 || width == 0 || height == 0 ||
        (kind != '4' && maximum != 255)) {
        return Stopped(reply, Stage::NotStreamable);
    }
    const std::uint64_t start = position + 1;
    reply.width = static_cast<std::uint32_t>(width);
    reply.height = static_cast<std::uint32_t>(height);
    reply.bitDepth = kind == '4' ? 1 : kind == '5' ? 8 : 24;
    announce(reply.width, reply.height);
    const std::uint64_t rowBytes = kind == '4' ? (width + 7) / 8 : width * (kind == '6' ? 3 : 1);
    if (FileSize(fd) < start + rowBytes * height) {
        return Stopped(reply, Stage::Incomplete);
    }
    const RowLayout layout{start, rowBytes, false};
    const std::uint32_t w = reply.width;
    if (kind == '4') {
        // A set bit is black.
        return WriteRows(
            reply, fd, layout,
            [w](const std::uint8_t* source, std::uint8_t* target) {
                for (std::uint32_t x = 0; x < w; ++x, target += 4) {
                    const bool black = (source[x / 8] >> (7 - x % 8) & 1) != 0;
                    const std::uint8_t value = black ? 0 : 0xFF;
                    target[0] = target[1] = target[2] = value;
                    target[3] = 0xFF;
                }
            },
            writer);
    }
    if (kind == '5') {
        return WriteRows(
            reply, fd, layout,
            [w](const std::uint8_t* source, std::uint8_t* target) {
                for (std::uint32_t x = 0; x < w; ++x, target += 4) {
                    target[0] = target[1] = target[2] = source[x];
                    target[3] = 0xFF;
                }
            },
            writer);
    }
    return WriteRows(
        reply, fd, layout,
        [w](const std::uint8_t* source, std::uint8_t* target) {
            for (std::uint32_t x = 0; x < w; ++x, source += 3, target += 4) {
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
                target[3] = 0xFF;
            }
        },
        writer);
}

// libpng's input: the file read in pieces; its errors leave by longjmp.
struct PngInput {
    int fd = -1;
    std::vector<std::uint8_t> buffer;
    std::size_t used = 0;
    std::size_t filled = 0;
    bool ended = false;  // the file ended before libpng had what it wanted
    int readError = 0;
};

void ReadPngBytes(png_structp png, png_bytep target, png_size_t wanted) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    while (wanted > 0) {
        if (input->used == input->filled) {
            ssize_t n = 0;
            do {
                n = read(input->fd, input->buffer.data(), input->buffer.size());
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                input->ended = n == 0;
                input->readError = n < 0 ? errno : 0;
                png_error(png, "end of file");
            }
            input->used = 0;
            input->filled = static_cast<std::size_t>(n);
        }
        const std::size_t piece = std::min(wanted, input->filled - input->used);
        std::memcpy(target, input->buffer.data() + input->used, piece);
        input->used += piece;
        target += piece;
        wanted -= piece;
    }
}

void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

Reply ReadPng(Reply reply, int fd, const StreamedReader::SizeAnnouncer& announce,
              const StreamedReader::RowWriter& writer) {
    CopyName(reply.formatName, "PNG");
    std::uint8_t signature[8] = {};
    if (!ReadAt(fd, signature, sizeof signature, 0) || png_sig_cmp(signature, 0, 8) != 0) {
        return Stopped(reply, Stage::NotStreamable);
    }
    PngInput input;
    input.fd = fd;
    input.buffer.resize(std::size_t{1} << 16);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr) {
        return Stopped(reply, Stage::OutOfMemory);
    }
    png_infop info = png_create_info_struct(png);
    // Declared before the jump point; what changes after it and is read
    // after a longjmp is volatile.
    std::vector<std::uint8_t> row;
    volatile bool announced = false;
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (!announced) {
            return Stopped(reply, Stage::NotStreamable);
        }
        if (input.readError != 0) {
            return Stopped(reply, Stage::Unreadable, input.readError);
        }
        return Stopped(reply, input.ended ? Stage::Incomplete : Stage::Damaged);
    }
    if (info == nullptr || lseek(fd, 0, SEEK_SET) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Stopped(reply, Stage::OutOfMemory);
    }
    // libpng's own limits on the size stay those of the whole-picture
    // decoder: a picture beyond them is refused there.
    png_set_read_fn(png, &input, ReadPngBytes);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (interlace != PNG_INTERLACE_NONE || depth > 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Stopped(reply, Stage::NotStreamable);
    }
    reply.width = width;
    reply.height = height;
    reply.bitDepth = static_cast<std::uint32_t>(depth * png_get_channels(png, info));
    // The pixels as the whole-picture decoder's library gives them: the
    // file's gamma against a screen of 2.2 when the file names one, except
    // for a palette of 8 bits, whose colours it keeps as written. Its
    // handling of a gamma with fewer bits a sample differs from case to
    // case: such files are decoded whole.
    double gamma = 0.0;
    const bool hasGamma = png_get_gAMA(png, info, &gamma) != 0;
    if (hasGamma && depth < 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Stopped(reply, Stage::NotStreamable);
    }
    if (hasGamma && colourType != PNG_COLOR_TYPE_PALETTE) {
        png_set_gamma(png, 2.2, gamma);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Stopped(reply, Stage::NotStreamable);
    }
    row.resize(std::size_t{width} * 4);
    announced = true;
    announce(reply.width, reply.height);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        if (!writer(row.data())) {
            const int error = errno;
            png_destroy_read_struct(&png, &info, nullptr);
            return Stopped(reply, Stage::NoPixels, error);
        }
    }
    // The rest of the file up to its end chunk: a file cut after its last
    // row is still cut.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return Stopped(reply, Stage::Decoded);
}

}  // namespace

Reply StreamedReader::Read(const std::string& fileName, int fd, const SizeAnnouncer& announce,
                           const RowWriter& writer) {
    Reply reply;
    try {
        switch (KindOf(fileName)) {
            case Kind::Bmp:
                return ReadBmp(reply, fd, announce, writer);
            case Kind::Pnm:
                return ReadPnm(reply, fileName, fd, announce, writer);
            case Kind::Png:
                return ReadPng(reply, fd, announce, writer);
            case Kind::Tiff:
                return StreamedTiff::Read(reply, fd, announce, writer);
            case Kind::Tga:
                return ReadTga(reply, fd, announce, writer);
            case Kind::None:
                break;
        }
    } catch (const std::bad_alloc&) {
        return Stopped(reply, Stage::OutOfMemory);
    }
    return Stopped(reply, Stage::NotStreamable);
}

}  // namespace Orvo::Decoder

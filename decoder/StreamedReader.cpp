// StreamedReader: our own BMP, PNM and PNG row readers over the file's bytes.
#include "decoder/StreamedReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "decoder/BgraShuffle.h"
#include "decoder/PngRows.h"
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

std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint16_t Little16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Where a picture's rows lie in its file: one after another from `start`,
// `rowBytes` apart, the top row first or (bottomUp) last. A row's pixels
// take `pixelBytes` of them: the file's last row needs no padding after them.
struct RowLayout {
    std::uint64_t start = 0;
    std::uint64_t rowBytes = 0;
    bool bottomUp = false;
    std::uint64_t pixelBytes = 0;

    // The file's size that holds every row.
    std::uint64_t End(std::uint32_t rows) const {
        return start + rowBytes * (rows - 1) + pixelBytes;
    }
};

// The bytes read at once: a block of whole rows, read in the file's order
// (a file read backwards row by row gets no read-ahead), small enough to be
// still in the processor's cache when its rows are widened.
constexpr std::size_t BlockBytes = std::size_t{256} << 10;

// How a row of the file's pixels becomes four bytes a pixel (blue, green,
// red, alpha), for a row of w pixels: 32-bit rows as they are, 24-bit rows
// in the same order with an opaque alpha, 8-bit grey rows spread.
auto CopyBgra32(std::uint32_t w) {
    return [w](const std::uint8_t* source, std::uint8_t* target) {
        std::memcpy(target, source, std::size_t{w} * 4);
    };
}

auto WidenBgr24(std::uint32_t w) {
    return [w](const std::uint8_t* source, std::uint8_t* target) {
        const std::uint32_t done = BgraShuffle::Widen<BgraShuffle::Order::Bgr>(source, target, w);
        source += std::size_t{3} * done;
        target += std::size_t{4} * done;
        for (std::uint32_t x = done; x < w; ++x, source += 3, target += 4) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
            target[3] = 0xFF;
        }
    };
}

auto WidenGrey8(std::uint32_t w) {
    return [w](const std::uint8_t* source, std::uint8_t* target) {
        for (std::uint32_t x = 0; x < w; ++x, target += 4) {
            target[0] = target[1] = target[2] = source[x];
            target[3] = 0xFF;
        }
    };
}

// The rows of the picture, read a block at a time, each widened to four
// bytes a pixel by `widen` and written, the top row first.
template <typename Widen>
Reply WriteRows(Reply reply, FileBytes& bytes, const RowLayout& layout, Widen widen,
                const StreamedReader::RowWriter& writer) {
    const auto rowBytes = static_cast<std::size_t>(layout.rowBytes);
    const std::uint32_t blockRows = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(BlockBytes / std::max<std::size_t>(rowBytes, 1), 1, reply.height));
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> row;
    try {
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
        const std::uint8_t* block = nullptr;
        const FileBytes::Got got = bytes.ViewInto(
            layout.start + layout.rowBytes * fileRow,
            rowBytes * (count - 1) + static_cast<std::size_t>(layout.pixelBytes), scratch, block);
        if (got != FileBytes::Got::Whole) {
            return got == FileBytes::Got::Short
                       ? Stopped(reply, Stage::Incomplete)
                       : Stopped(reply, Stage::Unreadable, bytes.GetError());
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t inBlock = layout.bottomUp ? count - 1 - i : i;
            widen(block + rowBytes * inBlock, row.data());
            if (!writer(row.data())) {
                return Stopped(reply, Stage::NoPixels, errno);
            }
        }
    }
    return Stopped(reply, Stage::Decoded);
}

Reply ReadBmp(Reply reply, FileBytes& bytes, const StreamedReader::SizeAnnouncer& announce,
              const StreamedReader::RowWriter& writer) {
    CopyName(reply.formatName, "BMP");
    const std::uint8_t* header = nullptr;
    if (bytes.View(0, 54, header) != FileBytes::Got::Whole || header[0] != 'B' ||
        header[1] != 'M') {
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
    const RowLayout layout{offset, rowBytes, bottomUp, std::uint64_t{reply.width} * (bits / 8)};
    if (bytes.GetSize() < layout.End(reply.height)) {
        return Stopped(reply, Stage::Incomplete);
    }
    if (bits == 32) {
        return WriteRows(reply, bytes, layout, CopyBgra32(reply.width), writer);
    }
    return WriteRows(reply, bytes, layout, WidenBgr24(reply.width), writer);
}

// An uncompressed true-colour TGA of 24 or 32 bits or grey TGA of 8, rows
// left to right, the
// bottom row first or (descriptor bit 5) the top row. The format has no
// signature: a header of any other kind (a colour map, compression, another
// depth, rows right to left) is not streamed, and neither is the file of
// another format that a .tga name may hide, whose first bytes never make
// such a header.
Reply ReadTga(Reply reply, FileBytes& bytes, const StreamedReader::SizeAnnouncer& announce,
              const StreamedReader::RowWriter& writer) {
    CopyName(reply.formatName, "TARGA");
    const std::uint8_t* header = nullptr;
    if (bytes.View(0, 18, header) != FileBytes::Got::Whole) {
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
    const std::uint64_t rowBytes = std::uint64_t{width} * (bits / 8);
    const RowLayout layout{18 + std::uint64_t{idLength}, rowBytes, (descriptor & 0x20) == 0,
                           rowBytes};
    if (bytes.GetSize() < layout.End(reply.height)) {
        return Stopped(reply, Stage::Incomplete);
    }
    if (grey) {
        return WriteRows(reply, bytes, layout, WidenGrey8(reply.width), writer);
    }
    if (bits == 32) {
        return WriteRows(reply, bytes, layout, CopyBgra32(reply.width), writer);
    }
    return WriteRows(reply, bytes, layout, WidenBgr24(reply.width), writer);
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

Reply ReadPnm(Reply reply, const std::string& fileName, FileBytes& bytes,
              const StreamedReader::SizeAnnouncer& announce,
              const StreamedReader::RowWriter& writer) {
    // The header lies in the first few hundred bytes but for long comments.
    const std::uint8_t* header = nullptr;
    const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.GetSize(), 1024));
    if (got < 3 || bytes.View(0, got, header) != FileBytes::Got::Whole || header[0] != 'P') {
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
    const std::size_t size = got;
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
    const RowLayout layout{start, rowBytes, false, rowBytes};
    if (bytes.GetSize() < layout.End(reply.height)) {
        return Stopped(reply, Stage::Incomplete);
    }
    const std::uint32_t w = reply.width;
    if (kind == '4') {
        // A set bit is black.
        return WriteRows(
            reply, bytes, layout,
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
        return WriteRows(reply, bytes, layout, WidenGrey8(w), writer);
    }
    return WriteRows(
        reply, bytes, layout,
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

Reply ReadPng(Reply reply, FileBytes& bytes, const StreamedReader::SizeAnnouncer& announce,
              const StreamedReader::RowWriter& writer) {
    CopyName(reply.formatName, "PNG");
    PngRows png(bytes);
    const PngRows::Ending started = png.Start();
    if (started != PngRows::Ending::Row) {
        return Stopped(reply, started == PngRows::Ending::OutOfMemory ? Stage::OutOfMemory
                                                                      : Stage::NotStreamable);
    }
    const PngRows::Header& header = png.GetHeader();
    reply.width = header.width;
    reply.height = header.height;
    reply.bitDepth = header.bitDepth * header.channels;
    announce(reply.width, reply.height);
    std::vector<std::uint8_t> row(std::size_t{header.width} * 4);
    auto ended = [&](PngRows::Ending ending) {
        switch (ending) {
            case PngRows::Ending::Incomplete:
                return Stopped(reply, Stage::Incomplete);
            case PngRows::Ending::Unreadable:
                return Stopped(reply, Stage::Unreadable, png.GetError());
            case PngRows::Ending::OutOfMemory:
                return Stopped(reply, Stage::OutOfMemory);
            default:
                return Stopped(reply, Stage::Damaged);
        }
    };
    for (std::uint32_t y = 0; y < header.height; ++y) {
        if (const PngRows::Ending read = png.NextRow(row.data()); read != PngRows::Ending::Row) {
            return ended(read);
        }
        if (!writer(row.data())) {
            return Stopped(reply, Stage::NoPixels, errno);
        }
    }
    // The rest of the file up to its end chunk: a file cut after its last
    // row is still cut.
    if (const PngRows::Ending rest = png.Finish(); rest != PngRows::Ending::Row) {
        return ended(rest);
    }
    return Stopped(reply, Stage::Decoded);
}

}  // namespace

Reply StreamedReader::Read(const std::string& fileName, int fd, const SizeAnnouncer& announce,
                           const RowWriter& writer) {
    if (KindOf(fileName) == Kind::Tiff) {
        try {
            return StreamedTiff::Read(Reply(), fd, announce, writer);
        } catch (const std::bad_alloc&) {
            return Stopped(Reply(), Stage::OutOfMemory);
        }
    }
    FileBytes bytes = FileBytes::FromDescriptor(fd);
    return Read(fileName, bytes, announce, writer);
}

Reply StreamedReader::Read(const std::string& fileName, FileBytes& bytes,
                           const SizeAnnouncer& announce, const RowWriter& writer) {
    Reply reply;
    try {
        switch (KindOf(fileName)) {
            case Kind::Bmp:
                return ReadBmp(reply, bytes, announce, writer);
            case Kind::Pnm:
                return ReadPnm(reply, fileName, bytes, announce, writer);
            case Kind::Png:
                return ReadPng(reply, bytes, announce, writer);
            case Kind::Tga:
                return ReadTga(reply, bytes, announce, writer);
            case Kind::Tiff:  // read from a descriptor only (the TIFF library's own reads)
            case Kind::None:
                break;
        }
    } catch (const std::bad_alloc&) {
        return Stopped(reply, Stage::OutOfMemory);
    }
    return Stopped(reply, Stage::NotStreamable);
}

}  // namespace Orvo::Decoder

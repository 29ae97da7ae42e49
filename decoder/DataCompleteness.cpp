#include "decoder/DataCompleteness.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Orvo::Decoder {

namespace {

std::uint32_t Little16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t Little32(const std::uint8_t* p) {
    return Little16(p) | Little16(p + 2) << 16;
}

std::uint32_t Big16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]);
}

std::uint32_t Big32(const std::uint8_t* p) {
    return Big16(p) << 16 | Big16(p + 2);
}

// Whether `bytes` more bytes from `start` lie inside a file of `size` bytes.
bool Inside(std::uint64_t start, std::uint64_t bytes, std::size_t size) {
    return start <= size && bytes <= size - start;
}

// Run-length BMP data from `position`: pairs of (count, value); a zero count
// escapes: 0 end of row, 1 end of picture, 2 a move (two bytes), 3 or more
// that many literal pixels, padded to an even number of bytes.
bool IsBmpRunLengthWhole(const std::uint8_t* data, std::size_t size, std::size_t position,
                         std::uint64_t rows, bool fourBits) {
    std::uint64_t row = 0;
    while (size - position >= 2) {
        const std::uint8_t count = data[position];
        const std::uint8_t value = data[position + 1];
        position += 2;
        if (count != 0) {
            continue;
        }
        if (value == 0) {
            if (++row >= rows) {
                return true;
            }
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (size - position < 2) {
                return false;
            }
            row += data[position + 1];
            position += 2;
            if (row >= rows) {
                return true;
            }
        } else {
            std::size_t literal = fourBits ? (value + 1u) / 2u : value;
            literal += literal % 2;
            if (size - position < literal) {
                return false;
            }
            position += literal;
        }
    }
    return false;
}

// A whitespace-separated decimal number of a PNM header, skipping comments.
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
        value = value * 10 + (data[position] - '0');
        if (value > 0xFFFFFFFFu) {
            return false;
        }
        ++position;
    }
    return true;
}

// A WBMP multi-byte integer: seven bits a byte, the high bit set on all but
// the last; at most four bytes here.
bool ReadWbmpNumber(const std::uint8_t* data, std::size_t size, std::size_t& position,
                    std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4 && position < size; ++i) {
        const std::uint8_t byte = data[position++];
        value = value << 7 | (byte & 0x7Fu);
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

// The WBMP header: type 0, fixed header 0, width, height. Answers the start of
// the rows and their size.
bool ReadWbmpHeader(const std::uint8_t* data, std::size_t size, std::size_t& start,
                    std::uint64_t& rowBytes) {
    std::size_t position = 0;
    std::uint32_t type = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!ReadWbmpNumber(data, size, position, type) || type != 0 || position >= size ||
        data[position++] != 0 || !ReadWbmpNumber(data, size, position, width) ||
        !ReadWbmpNumber(data, size, position, height) || width == 0 || height == 0) {
        return false;
    }
    start = position;
    rowBytes = (std::uint64_t{width} + 7) / 8 * height;
    return true;
}

}  // namespace

// File header (14 bytes: "BM", size, reserved, pixel offset), then the
// information header: 12 bytes in the old form (16-bit width and height), 40
// or more in the others (32-bit width and height, planes, bits, compression).
bool DataCompleteness::IsBmpWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M') {
        return true;
    }
    const std::uint32_t offset = Little32(data + 10);
    const std::uint32_t headerSize = Little32(data + 14);
    std::uint64_t width = 0;
    std::uint64_t rows = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) {
        width = Little16(data + 18);
        rows = Little16(data + 20);
        bits = Little16(data + 24);
    } else if (headerSize >= 40 && size >= 34) {
        width = Little32(data + 18);
        const auto height = static_cast<std::int32_t>(Little32(data + 22));
        rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
        bits = Little16(data + 28);
        compression = Little32(data + 30);
    } else {
        return true;
    }
    if (width == 0 || rows == 0 || width > 0x7FFFFFFFu) {
        return true;
    }
    const std::uint64_t start = std::max<std::uint64_t>(offset, 14u + headerSize);
    switch (compression) {
        case 0:  // none
        case 3:  // bit fields
        case 6: {
            const std::uint64_t stride = (width * bits + 31) / 32 * 4;
            const std::uint64_t lastRow = (width * bits + 7) / 8;
            return Inside(start, stride * (rows - 1) + lastRow, size);
        }
        case 1:
        case 2:
            return start < size && IsBmpRunLengthWhole(data, size, static_cast<std::size_t>(start),
                                                       rows, compression == 2);
        default:
            return true;
    }
}

// An 18-byte header: identifier length, colour map type, image type (1-3
// plain, 9-11 run-length), colour map first entry, length and entry bits,
// origin, width, height, pixel bits, descriptor; then the identifier, the
// colour map and the pixels.
bool DataCompleteness::IsTgaWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 18) {
        return true;
    }
    const std::uint32_t type = data[2];
    const std::uint64_t width = Little16(data + 12);
    const std::uint64_t height = Little16(data + 14);
    const std::uint64_t pixelBytes = (data[16] + 7u) / 8u;
    if (width == 0 || height == 0 || pixelBytes == 0) {
        return true;
    }
    std::uint64_t start = 18u + data[0];
    if (data[1] == 1) {
        start += std::uint64_t{Little16(data + 5)} * ((data[7] + 7u) / 8u);
    }
    const std::uint64_t pixels = width * height;
    if (type >= 1 && type <= 3) {
        return Inside(start, pixels * pixelBytes, size);
    }
    if (type < 9 || type > 11) {
        return true;
    }
    std::uint64_t covered = 0;
    std::uint64_t position = start;
    while (covered < pixels) {
        if (position >= size) {
            return false;
        }
        const std::uint8_t packet = data[position++];
        const std::uint64_t count = (packet & 0x7Fu) + 1u;
        const std::uint64_t bytes = (packet & 0x80) != 0 ? pixelBytes : count * pixelBytes;
        if (!Inside(position, bytes, size)) {
            return false;
        }
        position += bytes;
        covered += count;
    }
    return true;
}

// The most raw bytes one byte of a compressed TIFF strip or tile can give, by
// compression (0 when unbounded or unknown): none 1; PackBits 2 bytes for up
// to 128; LZW fewer than 2048 (a code of 9 to 12 bits stands for a string at
// most as long as the codes since the last reset); deflate 1032 plus the
// stream's own bytes; JPEG at least a bit per 8 x 8
// block of each component, subsampled or not (2048). The CCITT
// codings are bounded by rows instead (see RowsPerByte).
std::uint64_t TiffExpansion(std::uint32_t compression) {
    switch (compression) {
        case 1:
            return 1;
        case 32773:
            return 64;
        case 5:
            return 2048;
        case 8:
        case 32946:
            return 1040;
        case 7:
            return 2048;
        default:
            return 0;
    }
}

// Header: byte order ("II" or "MM"), 42 (or 43 for the large form, with
// 8-byte offsets), the first directory's offset. A directory: an entry count,
// entries (tag, type, count, value or offset: 12 bytes, 20 in the large form),
// the next directory's offset. Strips: ceil(height / rows per strip) of them,
// tiles: across times down, each once per sample when planes are separate.
bool DataCompleteness::IsTiffWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return true;
    }
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M')) {
        return true;
    }
    auto read = [&](std::uint64_t at, int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint64_t byte = data[at + (little ? bytes - 1 - i : i)];
            value = value << 8 | byte;
        }
        return value;
    };
    const std::uint64_t version = read(2, 2);
    const bool large = version == 43;
    if (version != 42 && !(large && size >= 16)) {
        return true;  // not a TIFF: the library judges it
    }
    const int offsetBytes = large ? 8 : 4;
    const int countBytes = large ? 8 : 2;
    const std::uint64_t entryBytes = large ? 20 : 12;
    const std::uint64_t directory = read(large ? 8 : 4, offsetBytes);
    if (!Inside(directory, countBytes, size)) {
        return true;
    }
    const std::uint64_t entries = read(directory, countBytes);
    if (entries > size || !Inside(directory + countBytes, entries * entryBytes, size)) {
        return true;
    }
    // The values of one entry (BYTE, SHORT, LONG, LONG8, IFD, IFD8), inline
    // or at their offset; false when they lie outside the file.
    constexpr std::uint64_t MaxValues = std::uint64_t{1} << 24;
    auto values = [&](std::uint64_t entry, std::vector<std::uint64_t>& out, std::uint64_t most) {
        const std::uint32_t type = static_cast<std::uint32_t>(read(entry + 2, 2));
        const std::uint64_t count = read(entry + 4, large ? 8 : 4);
        const int width = type == 1                  ? 1
                          : type == 3                ? 2
                          : type == 4 || type == 13  ? 4
                          : type == 16 || type == 18 ? 8
                                                     : 0;
        if (width == 0 || count > size) {
            return false;
        }
        const std::uint64_t inlineBytes = large ? 8 : 4;
        const std::uint64_t valueAt = entry + (large ? 12 : 8);
        std::uint64_t at = valueAt;
        if (count * width > inlineBytes) {
            at = read(valueAt, offsetBytes);
            if (!Inside(at, count * width, size)) {
                return false;
            }
        }
        out.resize(std::min(count, most));
        for (std::uint64_t i = 0; i < out.size(); ++i) {
            out[i] = read(at + i * width, width);
        }
        return true;
    };
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint64_t> counts;
    bool haveOffsets = false;
    bool haveCounts = false;
    bool tiled = false;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t bits = 1;
    std::uint64_t samples = 1;
    std::uint64_t planar = 1;
    std::uint64_t compression = 1;
    std::uint64_t rowsPerStrip = 0xFFFFFFFFu;
    std::uint64_t tileWidth = 0;
    std::uint64_t tileLength = 0;
    std::vector<std::uint64_t> scalar;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + countBytes + i * entryBytes;
        const std::uint32_t tag = static_cast<std::uint32_t>(read(entry, 2));
        if (tag == 273 || tag == 324) {  // strip or tile offsets
            tiled = tag == 324;
            haveOffsets = values(entry, offsets, MaxValues);
            if (!haveOffsets) {
                return false;
            }
        } else if (tag == 279 || tag == 325) {  // their byte counts
            haveCounts = values(entry, counts, MaxValues);
            if (!haveCounts) {
                return false;
            }
        } else if (tag == 256 || tag == 257 || tag == 258 || tag == 259 || tag == 277 ||
                   tag == 278 || tag == 284 || tag == 322 || tag == 323) {
            if (!values(entry, scalar, 1) || scalar.empty()) {
                return false;
            }
            const std::uint64_t value = scalar[0];
            switch (tag) {
                case 256:
                    width = value;
                    break;
                case 257:
                    height = value;
                    break;
                case 258:
                    bits = value;
                    break;
                case 259:
                    compression = value;
                    break;
                case 277:
                    samples = value;
                    break;
                case 278:
                    rowsPerStrip = value;
                    break;
                case 284:
                    planar = value;
                    break;
                case 322:
                    tileWidth = value;
                    break;
                default:
                    tileLength = value;
                    break;
            }
        }
    }
    if (!haveOffsets) {
        return true;
    }
    // How many pieces the picture is cut into, and the raw bytes of each
    // (the last strip may be shorter).
    std::uint64_t pieces = 0;
    std::uint64_t rowBytes = 0;
    std::uint64_t pieceRows = 0;
    const std::uint64_t planes = planar == 2 ? samples : 1;
    const std::uint64_t sampleBits = bits * (planar == 2 ? 1 : samples);
    if (width != 0 && height != 0 && samples != 0 && bits != 0 && bits <= 64 && samples <= 64) {
        if (tiled && tileWidth != 0 && tileLength != 0) {
            const std::uint64_t across = (width + tileWidth - 1) / tileWidth;
            const std::uint64_t down = (height + tileLength - 1) / tileLength;
            pieces = across * down * planes;
            rowBytes = (tileWidth * sampleBits + 7) / 8;
            pieceRows = tileLength;
        } else if (!tiled) {
            const std::uint64_t rows = std::min(std::max<std::uint64_t>(rowsPerStrip, 1), height);
            pieces = (height + rows - 1) / rows * planes;
            rowBytes = (width * sampleBits + 7) / 8;
            pieceRows = rows;
        }
    }
    if (pieces > MaxValues) {
        return false;  // more pieces than any file here holds lists for
    }
    if (pieces != 0 && offsets.size() < pieces) {
        return false;  // fewer offsets than pieces
    }
    if (!haveCounts) {
        // No byte counts (the reader estimates them): every piece must at
        // least start inside the file.
        for (std::uint64_t offset : offsets) {
            if (offset >= size) {
                return false;
            }
        }
        return true;
    }
    const std::uint64_t checked = pieces != 0 ? pieces : offsets.size();
    if (counts.size() < checked || offsets.size() < checked) {
        return false;
    }
    const std::uint64_t expansion = TiffExpansion(static_cast<std::uint32_t>(compression));
    const bool fax = compression >= 2 && compression <= 4;
    const std::uint64_t stripsPerPlane = pieces / planes;
    for (std::uint64_t i = 0; i < checked; ++i) {
        if (counts[i] == 0 || !Inside(offsets[i], counts[i], size)) {
            return false;
        }
        if (pieces == 0) {
            continue;
        }
        std::uint64_t rows = pieceRows;
        if (!tiled) {
            const std::uint64_t strip = i % stripsPerPlane;
            rows = std::min(pieceRows, height - strip * pieceRows);
        }
        // What this piece must yield against what its bytes can give.
        const std::uint64_t raw = rows * rowBytes;
        if (expansion == 1 ? counts[i] < raw : expansion != 0 && counts[i] * expansion + 64 < raw) {
            return false;
        }
        // A coded fax row takes at least a bit.
        if (fax && counts[i] * 8 < rows) {
            return false;
        }
    }
    return true;
}

// Markers before the first scan: SOI, then segments (0xFF, code, a length
// counting itself). A frame header (SOF0-3, 5-7 Huffman; 9-11, 13-15
// arithmetic) gives the size; the scan header (SOS) ends the walk.
bool DataCompleteness::IsJpegPlausible(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return true;
    }
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool huffman = false;
    std::size_t position = 2;
    while (position + 4 <= size) {
        if (data[position] != 0xFF) {
            return true;  // malformed: the library decides
        }
        const std::uint8_t marker = data[position + 1];
        if (marker == 0xFF) {
            ++position;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            position += 2;
            continue;
        }
        const std::size_t length = Big16(data + position + 2);
        if (length < 2 || !Inside(position + 2, length, size)) {
            return false;  // a header segment cut short
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 7) {
            height = Big16(data + position + 5);
            width = Big16(data + position + 7);
            huffman = marker <= 0xC7;
        }
        if (marker == 0xDA) {
            const std::size_t scanData = position + 2 + length;
            if (!huffman || width == 0 || height == 0) {
                return true;
            }
            const std::uint64_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
            return size - scanData >= (blocks + 7) / 8;
        }
        if (marker == 0xD9) {
            return width == 0;  // an end before any scan
        }
        position += 2 + length;
    }
    return false;  // no scan at all
}

// Header (26 bytes): "8BPS", version 1, six reserved bytes, channels (2),
// height (4), width (4), bits per channel (2), colour mode (2); then three
// sections each led by its 32-bit length (colour mode data, image resources,
// layers and masks); then the image data: compression (2), 0 raw planes, 1
// run-length rows led by a table of 16-bit byte counts, one per row per
// channel.
bool DataCompleteness::IsPsdWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 26 || std::memcmp(data, "8BPS", 4) != 0 || Big16(data + 4) != 1) {
        return true;
    }
    const std::uint64_t channels = Big16(data + 12);
    const std::uint64_t height = Big32(data + 14);
    const std::uint64_t width = Big32(data + 18);
    const std::uint64_t bits = Big16(data + 22);
    std::uint64_t position = 26;
    for (int section = 0; section < 3; ++section) {
        if (!Inside(position, 4, size)) {
            return false;
        }
        position += 4 + std::uint64_t{Big32(data + position)};
    }
    if (!Inside(position, 2, size)) {
        return false;
    }
    const std::uint32_t compression = Big16(data + position);
    position += 2;
    const std::uint64_t rows = channels * height;
    if (compression == 0) {
        return Inside(position, rows * ((width * bits + 7) / 8), size);
    }
    if (compression != 1 || rows > size) {
        return true;
    }
    if (!Inside(position, rows * 2, size)) {
        return false;
    }
    std::uint64_t packed = 0;
    for (std::uint64_t row = 0; row < rows; ++row) {
        packed += Big16(data + position + row * 2);
    }
    return Inside(position + rows * 2, packed, size);
}

char DataCompleteness::PnmFamily(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != 'P') {
        return 0;
    }
    switch (data[1]) {
        case '1':
        case '4':
            return 'b';
        case '2':
        case '5':
            return 'g';
        case '3':
        case '6':
            return 'p';
        default:
            return 0;
    }
}

bool DataCompleteness::IsPnmWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || data[0] != 'P' || data[1] < '4' || data[1] > '6') {
        return true;
    }
    const char kind = static_cast<char>(data[1]);
    std::size_t position = 2;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t maximum = 1;
    if (!ReadPnmNumber(data, size, position, width) ||
        !ReadPnmNumber(data, size, position, height) ||
        (kind != '4' && !ReadPnmNumber(data, size, position, maximum))) {
        return true;
    }
    ++position;  // the one whitespace byte before the samples
    std::uint64_t bytes = 0;
    if (kind == '4') {
        bytes = (width + 7) / 8 * height;
    } else {
        bytes = width * height * (kind == '6' ? 3 : 1) * (maximum > 255 ? 2 : 1);
    }
    return Inside(position, bytes, size);
}

bool DataCompleteness::IsWbmp(const std::uint8_t* data, std::size_t size) {
    std::size_t start = 0;
    std::uint64_t rowBytes = 0;
    return ReadWbmpHeader(data, size, start, rowBytes);
}

bool DataCompleteness::IsWbmpWhole(const std::uint8_t* data, std::size_t size) {
    std::size_t start = 0;
    std::uint64_t rowBytes = 0;
    return !ReadWbmpHeader(data, size, start, rowBytes) || Inside(start, rowBytes, size);
}

// An icon file: reserved (2), type (2), count (2), then 16-byte entries ending
// in the image's size and offset (4 bytes each). An image is a PNG stream or
// a bitmap information header (40 bytes or more: width, height of the colour
// rows and the mask together, planes, bits, compression, ..., colours used)
// followed by the colour table (up to 8 bits), the colour rows and the 1-bit
// mask rows, each row padded to 4 bytes.
bool DataCompleteness::IsIconWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 6 || Little16(data) != 0 || Little16(data + 2) != 1) {
        return true;
    }
    const std::uint64_t count = Little16(data + 4);
    if (!Inside(6, count * 16, size)) {
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + 6 + i * 16;
        const std::uint64_t bytes = Little32(entry + 8);
        const std::uint64_t offset = Little32(entry + 12);
        if (bytes < 8 || !Inside(offset, bytes, size)) {
            return false;
        }
        const std::uint8_t* image = data + offset;
        if (std::memcmp(image, "\x89PNG", 4) == 0) {
            continue;
        }
        const std::uint64_t headerSize = Little32(image);
        if (headerSize < 40 || bytes < 40 || headerSize > bytes) {
            return false;
        }
        const std::uint64_t width = Little32(image + 4);
        const auto doubled = static_cast<std::int32_t>(Little32(image + 8));
        const std::uint64_t bits = Little16(image + 14);
        const std::uint32_t compression = Little32(image + 16);
        const std::uint64_t used = Little32(image + 32);
        if (width == 0 || doubled <= 0 || bits == 0 || bits > 32 || compression != 0 ||
            width > 0xFFFFFFu) {
            return false;
        }
        const std::uint64_t height = std::max<std::uint64_t>(1, std::uint64_t(doubled) / 2);
        const std::uint64_t colours =
            bits <= 8 ? (used != 0 ? std::min<std::uint64_t>(used, 256) : 1u << bits) : 0;
        const std::uint64_t colourRows = (width * bits + 31) / 32 * 4 * height;
        const std::uint64_t maskRows = (width + 31) / 32 * 4 * height;
        if (headerSize + colours * 4 + colourRows + maskRows > bytes) {
            return false;
        }
    }
    return true;
}

// A GIF stream: signature, logical screen (7 bytes, the global colour table's
// size in the flags), blocks (0x21 extensions of sub-blocks, 0x2C image
// descriptors: position, size, flags with a local table), then after a
// descriptor the LZW minimum code size and the code stream in sub-blocks of
// at most 255 bytes, ended by an empty one. Codes are read least significant
// bit first, starting one bit wider than the minimum: a clear code resets the
// table, the end code ends the stream; every other code after the first adds
// a table entry one pixel longer than the previous code's string, and the
// width grows when the table fills the current width (at most 12 bits).
DataCompleteness::GifStream DataCompleteness::JudgeGif(const std::uint8_t* data, std::size_t size) {
    if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) {
        return GifStream::Whole;  // not a GIF: the library judges it
    }
    std::uint64_t position = 13;
    if ((data[10] & 0x80) != 0) {
        position += 3u * (2u << (data[10] & 0x07));
    }
    std::uint64_t pixels = 0;
    for (;;) {
        if (position >= size) {
            return GifStream::Short;
        }
        const std::uint8_t block = data[position++];
        if (block == 0x2C) {
            if (!Inside(position, 9, size)) {
                return GifStream::Short;
            }
            pixels = std::uint64_t{Little16(data + position + 4)} * Little16(data + position + 6);
            const std::uint8_t flags = data[position + 8];
            position += 9;
            if ((flags & 0x80) != 0) {
                position += 3u * (2u << (flags & 0x07));
            }
            break;
        }
        if (block != 0x21 || position >= size) {
            return GifStream::Short;  // the trailer (or anything else) before a frame
        }
        ++position;
        for (;;) {
            if (position >= size) {
                return GifStream::Short;
            }
            const std::uint64_t length = data[position++];
            if (length == 0) {
                break;
            }
            position += length;
        }
    }
    if (position >= size) {
        return GifStream::Short;
    }
    const unsigned minimum = data[position++];
    if (minimum < 1 || minimum > 11) {
        return GifStream::Corrupt;
    }
    const unsigned clear = 1u << minimum;
    const unsigned end = clear + 1;
    std::vector<std::uint16_t> length(4096, 1);
    unsigned next = clear + 2;
    unsigned width = minimum + 1;
    int previous = -1;
    std::uint64_t yielded = 0;
    std::uint32_t buffer = 0;
    unsigned buffered = 0;
    std::uint64_t blockLeft = 0;
    for (;;) {
        while (buffered < width) {
            if (blockLeft == 0) {
                if (position >= size) {
                    return GifStream::Short;
                }
                blockLeft = data[position++];
                if (blockLeft == 0) {
                    // The stream closed without its end code.
                    return yielded >= pixels ? GifStream::Whole : GifStream::Short;
                }
            }
            if (position >= size) {
                return GifStream::Short;
            }
            buffer |= static_cast<std::uint32_t>(data[position++]) << buffered;
            buffered += 8;
            --blockLeft;
        }
        const unsigned code = buffer & ((1u << width) - 1);
        buffer >>= width;
        buffered -= width;
        if (code == clear) {
            next = clear + 2;
            width = minimum + 1;
            previous = -1;
            continue;
        }
        if (code == end) {
            return yielded >= pixels ? GifStream::Whole : GifStream::Short;
        }
        if (previous < 0) {
            if (code > clear) {
                return GifStream::Corrupt;
            }
            yielded += 1;
        } else {
            if (code > next || (code == next && next >= 4096)) {
                return GifStream::Corrupt;
            }
            const std::uint64_t added = std::uint64_t{length[static_cast<unsigned>(previous)]} + 1;
            yielded += code == next ? added : length[code];
            if (next < 4096) {
                length[next] = static_cast<std::uint16_t>(std::min<std::uint64_t>(added, 4096));
                ++next;
                if (next == (1u << width) && width < 12) {
                    ++width;
                }
            }
        }
        previous = static_cast<int>(code);
        if (yielded >= pixels) {
            return GifStream::Whole;
        }
    }
}

// JPEG markers (see IsJpegPlausible). A frame header lists its components
// (identifier, sampling, table: 3 bytes each); a scan header lists the
// components it codes, then the first and last coefficient (Ss, Se) and the
// successive-approximation bits (Ah, Al). A coefficient is complete once a
// scan codes it with Al 0. The coded data after a scan header runs to the
// next marker that is not a stuffed 0xFF00 or a restart.
bool DataCompleteness::AreJpegScansWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return true;
    }
    std::vector<std::uint8_t> components;
    std::vector<std::uint64_t> done;  // a bit per coefficient, per component
    bool lossless = false;
    std::size_t position = 2;
    while (position + 4 <= size) {
        if (data[position] != 0xFF) {
            return true;  // malformed: the library decides
        }
        const std::uint8_t marker = data[position + 1];
        if (marker == 0xFF) {
            ++position;
            continue;
        }
        if (marker == 0xD9) {
            break;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            position += 2;
            continue;
        }
        const std::size_t length = Big16(data + position + 2);
        if (length < 2 || !Inside(position + 2, length, size)) {
            return false;
        }
        const std::uint8_t* segment = data + position + 4;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 8) {
            const std::size_t count = segment[5];
            if (8 + 3 * count > length) {
                return true;
            }
            components.clear();
            for (std::size_t i = 0; i < count; ++i) {
                components.push_back(segment[6 + 3 * i]);
            }
            done.assign(count, 0);
            lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
        }
        position += 2 + length;
        if (marker != 0xDA) {
            continue;
        }
        if (length < 3) {
            return true;
        }
        const std::size_t count = segment[0];
        if (3 + 2 * count + 3 > length) {
            return true;
        }
        const std::uint8_t* tail = segment + 1 + 2 * count;
        const unsigned first = tail[0];
        const unsigned last = std::min<unsigned>(tail[1], 63);
        const unsigned low = tail[2] & 0x0F;
        std::uint64_t bits = 0;
        if (lossless) {
            bits = ~std::uint64_t{0};
        } else if (low == 0 && first <= last) {
            for (unsigned k = first; k <= last; ++k) {
                bits |= std::uint64_t{1} << k;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t c = 0; c < components.size(); ++c) {
                if (components[c] == segment[1 + 2 * i]) {
                    done[c] |= bits;
                }
            }
        }
        // The coded data, up to the next marker.
        while (position + 1 < size) {
            if (data[position] == 0xFF && data[position + 1] != 0x00 &&
                !(data[position + 1] >= 0xD0 && data[position + 1] <= 0xD7)) {
                break;
            }
            ++position;
        }
    }
    if (components.empty()) {
        return true;  // no frame: the library refuses it
    }
    for (std::uint64_t bits : done) {
        if (bits != ~std::uint64_t{0}) {
            return false;
        }
    }
    return true;
}

// A 128-byte header: 0x0A, version, encoding (1: run-length), bits per pixel,
// the window (xmin, ymin, xmax, ymax), ..., planes (byte 65), bytes per line
// (66). A run is a byte with its two high bits set giving the count in its
// low six, then the value; any other byte is itself. A version 5 file of 8
// bits in one plane ends with 0x0C and a palette of 768 bytes.
bool DataCompleteness::IsPcxWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 128 || data[0] != 0x0A) {
        return true;
    }
    const std::uint32_t xmin = Little16(data + 4);
    const std::uint32_t ymin = Little16(data + 6);
    const std::uint32_t xmax = Little16(data + 8);
    const std::uint32_t ymax = Little16(data + 10);
    if (xmax < xmin || ymax < ymin) {
        return true;
    }
    const std::uint64_t rows = ymax - ymin + 1;
    const std::uint64_t total = std::uint64_t{data[65]} * Little16(data + 66) * rows;
    std::uint64_t limit = size;
    if (data[1] == 5 && data[3] == 8 && data[65] == 1) {
        if (size < 128 + 769 || data[size - 769] != 0x0C) {
            return false;  // the palette is missing
        }
        limit = size - 769;
    }
    if (data[2] != 1) {
        return Inside(128, total, static_cast<std::size_t>(limit));
    }
    std::uint64_t produced = 0;
    std::uint64_t position = 128;
    while (produced < total) {
        if (position >= limit) {
            return false;
        }
        const std::uint8_t byte = data[position++];
        if ((byte & 0xC0) == 0xC0) {
            if (position >= limit) {
                return false;
            }
            ++position;
            produced += byte & 0x3Fu;
        } else {
            ++produced;
        }
    }
    return true;
}

// A 32-byte big-endian header: magic, width, height, depth, data length,
// type (0, 1, 3 raw; 2 run-length), colour map type and length; the map, then
// the rows, each padded to 16 bits. Run-length: 0x80, n, v stands for n + 1
// bytes v; 0x80, 0 for one 0x80; any other byte for itself.
bool DataCompleteness::IsRasWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 32 || Big32(data) != 0x59A66A95u) {
        return true;
    }
    const std::uint64_t width = Big32(data + 4);
    const std::uint64_t height = Big32(data + 8);
    const std::uint64_t depth = Big32(data + 12);
    const std::uint32_t type = Big32(data + 20);
    const std::uint64_t start = 32 + std::uint64_t{Big32(data + 28)};
    const std::uint64_t total = (width * depth + 15) / 16 * 2 * height;
    if (type == 0 || type == 1 || type == 3) {
        return Inside(start, total, size);
    }
    if (type != 2) {
        return true;
    }
    std::uint64_t produced = 0;
    std::uint64_t position = start;
    while (produced < total) {
        if (position >= size) {
            return false;
        }
        if (data[position++] != 0x80) {
            ++produced;
            continue;
        }
        if (position >= size) {
            return false;
        }
        const std::uint64_t count = data[position++];
        if (count == 0) {
            ++produced;
            continue;
        }
        if (position >= size) {
            return false;
        }
        ++position;
        produced += count + 1;
    }
    return true;
}

// A 512-byte big-endian header: magic 474, storage (0 verbatim, 1 run-length),
// bytes per channel (1 or 2), dimension, x, y and z sizes. Verbatim: the
// channels one after the other. Run-length: a table of y times z row offsets,
// then one of their lengths (4 bytes each); a row is packets led by a count
// (in a byte, or 16 bits when channels are 2 bytes): high bit set, that many
// values follow; clear, one value repeated; 0 ends the row.
bool DataCompleteness::IsSgiWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 512 || Big16(data) != 474) {
        return true;
    }
    const std::uint32_t storage = data[2];
    const std::uint64_t unit = data[3];
    const std::uint32_t dimension = Big16(data + 4);
    const std::uint64_t width = Big16(data + 6);
    const std::uint64_t height = dimension >= 2 ? Big16(data + 8) : 1;
    const std::uint64_t channels = dimension >= 3 ? Big16(data + 10) : 1;
    if ((unit != 1 && unit != 2) || width == 0 || height == 0 || channels == 0) {
        return true;
    }
    if (storage == 0) {
        return Inside(512, width * height * channels * unit, size);
    }
    if (storage != 1) {
        return true;
    }
    const std::uint64_t rows = height * channels;
    if (!Inside(512, rows * 8, size)) {
        return false;
    }
    for (std::uint64_t row = 0; row < rows; ++row) {
        const std::uint64_t start = Big32(data + 512 + row * 4);
        const std::uint64_t bytes = Big32(data + 512 + rows * 4 + row * 4);
        if (!Inside(start, bytes, size)) {
            return false;
        }
        std::uint64_t produced = 0;
        std::uint64_t position = start;
        const std::uint64_t stop = start + bytes;
        while (produced < width) {
            if (position + unit > stop) {
                return false;
            }
            const std::uint32_t packet = unit == 1 ? data[position] : Big16(data + position);
            position += unit;
            const std::uint64_t count = packet & 0x7Fu;
            if (count == 0) {
                return false;  // the row ended short
            }
            const std::uint64_t follow = (packet & 0x80) != 0 ? count * unit : unit;
            if (position + follow > stop) {
                return false;
            }
            position += follow;
            produced += count;
        }
    }
    return true;
}

// "PF" (colour) or "Pf" (grey), width, height and scale as text separated by
// white space, one white-space byte, then 32-bit floats.
bool DataCompleteness::IsPfmWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || data[0] != 'P' || (data[1] != 'F' && data[1] != 'f')) {
        return true;
    }
    std::size_t position = 2;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    if (!ReadPnmNumber(data, size, position, width) ||
        !ReadPnmNumber(data, size, position, height)) {
        return true;
    }
    while (position < size && std::isspace(data[position]) != 0) {
        ++position;
    }
    while (position < size && std::isspace(data[position]) == 0) {
        ++position;
    }
    ++position;
    return Inside(position, width * height * (data[1] == 'F' ? 3 : 1) * 4, size);
}

// A PNG: the 8-byte signature, then chunks of length (4, big-endian), type
// (4), data and a checksum (4). IHDR: width, height (4 each), bit depth,
// colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA).
bool DataCompleteness::IsPngPlausible(const std::uint8_t* data, std::size_t size) {
    if (size < 33 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0) {
        return true;
    }
    const std::uint64_t width = Big32(data + 16);
    const std::uint64_t height = Big32(data + 20);
    const std::uint64_t depth = data[24];
    const std::uint32_t colour = data[25];
    const std::uint64_t samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    std::uint64_t compressed = 0;
    for (std::uint64_t position = 8; Inside(position, 12, size);) {
        const std::uint64_t length = Big32(data + position);
        if (std::memcmp(data + position + 4, "IDAT", 4) == 0) {
            compressed += std::min<std::uint64_t>(length, size - position - 8);
        }
        position += 12 + length;
    }
    // The pixels' own bytes, less than the filtered rows deflate must give.
    const std::uint64_t raw = width * height / 8 * depth * samples;
    return compressed * 1032 + 4096 >= raw;
}

bool DataCompleteness::IsHdrPlausible(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != '#' || data[1] != '?') {
        return true;
    }
    // The header's lines end at an empty one; the size line follows.
    std::size_t position = 0;
    bool empty = false;
    while (position < size && !empty) {
        const std::size_t start = position;
        while (position < size && data[position] != '\n') {
            ++position;
        }
        empty = position == start;
        ++position;
    }
    if (position >= size) {
        return false;
    }
    std::uint64_t numbers[2] = {0, 0};
    int found = 0;
    while (position < size && data[position] != '\n' && found < 3) {
        if (std::isdigit(data[position]) != 0) {
            std::uint64_t value = 0;
            while (position < size && std::isdigit(data[position]) != 0 && value < 0xFFFFFFFFu) {
                value = value * 10 + (data[position++] - '0');
            }
            if (found < 2) {
                numbers[found] = value;
            }
            ++found;
        } else {
            ++position;
        }
    }
    if (found != 2) {
        return true;  // the library judges a size line it cannot read
    }
    ++position;
    // Rows and columns in either order; the least bytes any coding takes.
    const std::uint64_t rows = numbers[0];
    const std::uint64_t columns = numbers[1];
    const std::uint64_t perRow =
        columns >= 8 && columns <= 0x7FFF ? 4 + 4 * 2 * ((columns + 126) / 127) : 4 * columns;
    const std::uint64_t perColumn =
        rows >= 8 && rows <= 0x7FFF ? 4 + 4 * 2 * ((rows + 126) / 127) : 4 * rows;
    const std::uint64_t least = std::min(rows * perRow, columns * perColumn);
    return position <= size && size - position >= least;
}

}  // namespace Orvo::Decoder

namespace Orvo::Decoder {

namespace {

// A signed 32-bit little-endian number.
std::int64_t LittleSigned32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(Little32(p));
}

std::uint64_t Little64(const std::uint8_t* p) {
    return Little32(p) | std::uint64_t{Little32(p + 4)} << 32;
}

// A NUL-terminated name at `position`, at most `longest` bytes before the NUL;
// the position moves past it.
bool ReadName(const std::uint8_t* data, std::size_t size, std::size_t& position, std::string& name,
              std::size_t longest) {
    const std::size_t start = position;
    while (position < size && data[position] != 0) {
        if (position - start >= longest) {
            return false;
        }
        ++position;
    }
    if (position >= size) {
        return false;
    }
    name.assign(reinterpret_cast<const char*>(data + start), position - start);
    ++position;
    return true;
}

// The rows of an EXR chunk for each compression (0 to 9), and the most bytes
// of raw pixel data one stored byte can give: run-length 128 bytes from 2;
// deflate (ZIP, PXR24) 1032 from 1; PIZ's Huffman codes a run of up to 255
// repeats of a 16-bit value in at least 9 bits, taken here with a margin; B44
// a flat 4 x 4 block of halves (32 bytes) in 3.
struct ExrCompression {
    std::uint32_t rows;
    std::uint64_t expansion;  // 0: not judged here
};

constexpr ExrCompression ExrCompressions[] = {
    {1, 1},      // none
    {1, 64},     // run-length
    {1, 1032},   // deflate, one row
    {16, 1032},  // deflate, 16 rows
    {32, 4096},  // wavelet and Huffman (PIZ)
    {16, 1032},  // 24-bit float and deflate (PXR24)
    {32, 11},    // B44
    {32, 11},    // B44A
    {32, 0},     // lossy DCT (DWAA)
    {256, 0},    // lossy DCT (DWAB)
};

// Skips white space and C comments in a text picture.
void SkipBlanks(const std::uint8_t* data, std::size_t size, std::size_t& position) {
    while (position < size) {
        if (std::isspace(data[position]) != 0) {
            ++position;
        } else if (size - position >= 2 && data[position] == '/' && data[position + 1] == '*') {
            const std::uint8_t* end = nullptr;
            for (std::size_t at = position + 2; at + 1 < size; ++at) {
                if (data[at] == '*' && data[at + 1] == '/') {
                    end = data + at + 2;
                    break;
                }
            }
            position = end == nullptr ? size : static_cast<std::size_t>(end - data);
        } else {
            return;
        }
    }
}

// The next quoted string of an XPM file (its length, escapes counted as one
// character), skipping everything that is not a string; false at the end of
// the file or in an unclosed string.
bool NextXpmString(const std::uint8_t* data, std::size_t size, std::size_t& position,
                   std::string& text) {
    for (;;) {
        SkipBlanks(data, size, position);
        if (position >= size) {
            return false;
        }
        if (data[position] == '"') {
            break;
        }
        ++position;
    }
    ++position;
    text.clear();
    while (position < size && data[position] != '"') {
        if (data[position] == '\\' && position + 1 < size) {
            ++position;
        }
        text += static_cast<char>(data[position++]);
    }
    if (position >= size) {
        return false;
    }
    ++position;
    return true;
}

// A decimal or hexadecimal (0x) number; false when none starts here.
bool ReadCNumber(const std::uint8_t* data, std::size_t size, std::size_t& position,
                 std::uint64_t& value) {
    int base = 10;
    if (size - position >= 2 && data[position] == '0' &&
        (data[position + 1] == 'x' || data[position + 1] == 'X')) {
        base = 16;
        position += 2;
    }
    const std::size_t start = position;
    value = 0;
    while (position < size &&
           (base == 16 ? std::isxdigit(data[position]) != 0 : std::isdigit(data[position]) != 0)) {
        const int digit = std::isdigit(data[position]) != 0
                              ? data[position] - '0'
                              : std::tolower(data[position]) - 'a' + 10;
        value = std::min<std::uint64_t>(value * base + digit, 0xFFFFFFFFFFull);
        ++position;
    }
    return position > start || base == 16;
}

}  // namespace

// RIFF, its size, "WEBP", then chunks (type, size, data padded to even). A
// lossy key frame: a 3-byte tag (bit 0 clear; the first partition's size in
// bits 5 to 23), the start code 9d 01 2a, 14-bit width and height.
bool DataCompleteness::IsWebpWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0) {
        return true;
    }
    const std::uint64_t end = std::uint64_t{Little32(data + 4)} + 8;
    if (end > size) {
        return false;
    }
    std::uint64_t position = 12;
    while (position < end) {
        if (end - position < 8) {
            return false;
        }
        const std::uint8_t* chunk = data + position;
        const std::uint64_t length = Little32(chunk + 4);
        if (length > end - position - 8) {
            return false;
        }
        if (std::memcmp(chunk, "VP8 ", 4) == 0) {
            const std::uint8_t* frame = chunk + 8;
            if (length < 10 || (frame[0] & 1) != 0 || frame[3] != 0x9d || frame[4] != 0x01 ||
                frame[5] != 0x2a) {
                return true;  // not a key frame the reader takes: it refuses it
            }
            const std::uint64_t firstPartition =
                (frame[0] | std::uint64_t{frame[1]} << 8 | std::uint64_t{frame[2]} << 16) >> 5;
            if (10 + firstPartition > length) {
                return false;
            }
            const std::uint64_t columns = ((Little16(frame + 6) & 0x3FFF) + 15) / 16;
            const std::uint64_t rows = ((Little16(frame + 8) & 0x3FFF) + 15) / 16;
            // At least one bit a macroblock, less a few bytes the reader may
            // not have needed yet.
            if (firstPartition * 8 + 64 < columns * rows) {
                return false;
            }
        }
        position += 8 + length + (length & 1);
    }
    return true;
}

// Magic, version (2, with flags: tiled 0x200, long names 0x400, deep 0x800,
// multi-part 0x1000), attributes (name, type, size, value) up to an empty
// name, the table of chunk offsets, the chunks (first row, size, data).
DataCompleteness::Coverage DataCompleteness::JudgeExr(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || Little32(data) != 20000630u) {
        return Coverage::Whole;
    }
    const std::uint32_t flags = Little32(data + 4) >> 8;
    if ((data[4] & 0xFF) != 2 || (flags & (0x02 | 0x08 | 0x10)) != 0) {
        return Coverage::Unchecked;
    }
    const std::size_t longestName = (flags & 0x04) != 0 ? 255 : 31;
    std::size_t position = 8;
    std::uint64_t pixelBytes = 0;
    int compression = -1;
    bool window = false;
    std::int64_t box[4] = {};
    for (;;) {
        std::string name;
        if (!ReadName(data, size, position, name, longestName)) {
            return Coverage::Short;
        }
        if (name.empty()) {
            break;
        }
        std::string type;
        if (!ReadName(data, size, position, type, longestName) || !Inside(position, 4, size)) {
            return Coverage::Short;
        }
        const std::int64_t length = LittleSigned32(data + position);
        position += 4;
        if (length < 0 || !Inside(position, static_cast<std::uint64_t>(length), size)) {
            return Coverage::Short;
        }
        const std::uint8_t* value = data + position;
        const std::size_t valueEnd = position + static_cast<std::size_t>(length);
        if (name == "channels" && type == "chlist") {
            std::size_t at = position;
            std::string channel;
            while (at < valueEnd && data[at] != 0) {
                if (!ReadName(data, valueEnd, at, channel, longestName) ||
                    !Inside(at, 16, valueEnd)) {
                    return Coverage::Short;
                }
                const std::uint32_t kind = Little32(data + at);
                if (kind > 2 || Little32(data + at + 8) != 1 || Little32(data + at + 12) != 1) {
                    return Coverage::Unchecked;
                }
                pixelBytes += kind == 1 ? 2 : 4;
                if (pixelBytes > 4096) {
                    return Coverage::Unchecked;
                }
                at += 16;
            }
        } else if (name == "compression" && length >= 1) {
            compression = value[0];
        } else if (name == "dataWindow" && length >= 16) {
            for (int i = 0; i < 4; ++i) {
                box[i] = LittleSigned32(value + 4 * i);
            }
            window = true;
        }
        position = valueEnd;
    }
    if (!window || pixelBytes == 0 || compression < 0 || box[2] < box[0] || box[3] < box[1]) {
        return Coverage::Whole;  // not a picture the reader takes: it refuses it
    }
    if (compression > 9 || ExrCompressions[compression].expansion == 0) {
        return Coverage::Unchecked;
    }
    const ExrCompression coding = ExrCompressions[compression];
    const std::uint64_t width = static_cast<std::uint64_t>(box[2] - box[0] + 1);
    const std::uint64_t height = static_cast<std::uint64_t>(box[3] - box[1] + 1);
    const std::uint64_t chunks = (height + coding.rows - 1) / coding.rows;
    if (!Inside(position, chunks * 8, size)) {
        return Coverage::Short;
    }
    const std::uint64_t tableEnd = position + chunks * 8;
    std::vector<bool> seen(chunks, false);
    for (std::uint64_t i = 0; i < chunks; ++i) {
        const std::uint64_t offset = Little64(data + position + 8 * i);
        if (offset < tableEnd || !Inside(offset, 8, size)) {
            return Coverage::Short;
        }
        const std::int64_t first = LittleSigned32(data + offset) - box[1];
        const std::int64_t stored = LittleSigned32(data + offset + 4);
        if (first < 0 || first % coding.rows != 0 ||
            static_cast<std::uint64_t>(first) / coding.rows >= chunks || stored <= 0 ||
            !Inside(offset + 8, static_cast<std::uint64_t>(stored), size)) {
            return Coverage::Short;
        }
        const std::uint64_t index = static_cast<std::uint64_t>(first) / coding.rows;
        if (seen[index]) {
            return Coverage::Short;
        }
        seen[index] = true;
        const std::uint64_t rows =
            std::min<std::uint64_t>(coding.rows, height - index * coding.rows);
        const std::uint64_t raw = rows * width * pixelBytes;
        const auto bytes = static_cast<std::uint64_t>(stored);
        if (bytes < raw && bytes * coding.expansion < raw) {
            return Coverage::Short;
        }
    }
    return Coverage::Whole;
}

// "width height colours characters-per-pixel", the colours, the rows.
bool DataCompleteness::IsXpmWhole(const std::uint8_t* data, std::size_t size) {
    std::size_t position = 0;
    std::string text;
    if (!NextXpmString(data, size, position, text)) {
        return true;  // no values: the reader refuses the file
    }
    const auto* values = reinterpret_cast<const std::uint8_t*>(text.data());
    std::uint64_t numbers[4] = {};
    std::size_t at = 0;
    for (std::uint64_t& number : numbers) {
        SkipBlanks(values, text.size(), at);
        if (!ReadCNumber(values, text.size(), at, number)) {
            return true;
        }
    }
    const std::uint64_t rowLength = numbers[0] * numbers[3];
    for (std::uint64_t colour = 0; colour < numbers[2]; ++colour) {
        if (!NextXpmString(data, size, position, text)) {
            return false;
        }
    }
    for (std::uint64_t row = 0; row < numbers[1]; ++row) {
        if (!NextXpmString(data, size, position, text) || text.size() < rowLength) {
            return false;
        }
    }
    return true;
}

namespace {

// The width and height an XBM file defines, and where its defines end.
void ReadXbmDefines(const std::uint8_t* data, std::size_t size, std::uint64_t& width,
                    std::uint64_t& height, std::size_t& position) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    width = 0;
    height = 0;
    position = 0;
    for (;;) {
        const std::size_t define = text.find("#define", position);
        const std::size_t brace = text.find('{', position);
        if (define == std::string_view::npos ||
            (brace != std::string_view::npos && brace < define)) {
            return;
        }
        std::size_t at = define + 7;
        SkipBlanks(data, size, at);
        const std::size_t nameStart = at;
        while (at < size && std::isspace(data[at]) == 0) {
            ++at;
        }
        const std::string_view name = text.substr(nameStart, at - nameStart);
        SkipBlanks(data, size, at);
        std::uint64_t value = 0;
        if (ReadCNumber(data, size, at, value)) {
            if (name.size() >= 5 && name.substr(name.size() - 5) == "width") {
                width = value;
            } else if (name.size() >= 6 && name.substr(name.size() - 6) == "height") {
                height = value;
            }
        }
        position = at;
    }
}

}  // namespace

bool DataCompleteness::ReadXbmSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                                   std::uint32_t& height) {
    std::uint64_t definedWidth = 0;
    std::uint64_t definedHeight = 0;
    std::size_t position = 0;
    ReadXbmDefines(data, size, definedWidth, definedHeight, position);
    if (definedWidth == 0 || definedHeight == 0 || definedWidth > 0xFFFFFFFFu ||
        definedHeight > 0xFFFFFFFFu) {
        return false;
    }
    width = static_cast<std::uint32_t>(definedWidth);
    height = static_cast<std::uint32_t>(definedHeight);
    return true;
}

// "#define NAME_width W", "#define NAME_height H", then "static char
// NAME_bits[] = { 0x.., ... };" (or short, 16 bits a value, rows padded to
// whole values).
bool DataCompleteness::IsXbmWhole(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::size_t position = 0;
    ReadXbmDefines(data, size, width, height, position);
    const std::size_t open = text.find('{', position);
    if (width == 0 || height == 0 || open == std::string_view::npos) {
        return width == 0 || height == 0;  // no size: the reader refuses the file
    }
    const bool words =
        text.substr(position, open - position).find("short") != std::string_view::npos;
    const std::uint64_t perRow = words ? (width + 15) / 16 : (width + 7) / 8;
    const std::uint64_t needed = perRow * height;
    std::uint64_t found = 0;
    std::size_t at = open + 1;
    for (;;) {
        SkipBlanks(data, size, at);
        if (at >= size) {
            return false;
        }
        if (data[at] == '}') {
            return found >= needed;
        }
        std::uint64_t value = 0;
        if (data[at] == ',') {
            ++at;
        } else if (ReadCNumber(data, size, at, value)) {
            ++found;
        } else {
            return false;
        }
    }
}

}  // namespace Orvo::Decoder

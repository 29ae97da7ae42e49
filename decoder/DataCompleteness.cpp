#include "decoder/DataCompleteness.h"

#include <algorithm>
#include <cctype>
#include <cstring>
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

// Header: byte order ("II" or "MM"), 42, the first directory's offset. A
// directory: a 16-bit entry count, 12-byte entries (tag, type, count, value or
// offset), the next directory's offset.
bool DataCompleteness::IsTiffWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return true;
    }
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M')) {
        return true;
    }
    auto read16 = [&](std::uint64_t at) { return little ? Little16(data + at) : Big16(data + at); };
    auto read32 = [&](std::uint64_t at) { return little ? Little32(data + at) : Big32(data + at); };
    if (read16(2) != 42) {
        return true;  // BigTIFF or not a TIFF: the library judges it
    }
    const std::uint64_t directory = read32(4);
    if (!Inside(directory, 2, size)) {
        return true;
    }
    const std::uint64_t entries = read16(directory);
    if (!Inside(directory + 2, entries * 12, size)) {
        return true;
    }
    // The values of one SHORT or LONG entry, inline or at their offset.
    auto values = [&](std::uint64_t entry, std::vector<std::uint64_t>& out) {
        const std::uint32_t type = read16(entry + 2);
        const std::uint64_t count = read32(entry + 4);
        const std::uint64_t width = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (width == 0 || count > size) {
            return false;
        }
        // Beyond 16 M strips the list is not copied; the library judges it.
        if (count > (std::uint64_t{1} << 24)) {
            out.clear();
            return true;
        }
        std::uint64_t at = entry + 8;
        if (count * width > 4) {
            at = read32(entry + 8);
            if (!Inside(at, count * width, size)) {
                return false;
            }
        }
        out.resize(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            out[i] = width == 2 ? read16(at + i * 2) : read32(at + i * 4);
        }
        return true;
    };
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint64_t> counts;
    bool haveOffsets = false;
    bool haveCounts = false;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + 2 + i * 12;
        const std::uint32_t tag = read16(entry);
        if (tag == 273 || tag == 324) {  // strip or tile offsets
            haveOffsets = values(entry, offsets);
            if (!haveOffsets) {
                return false;
            }
        } else if (tag == 279 || tag == 325) {  // their byte counts
            haveCounts = values(entry, counts);
            if (!haveCounts) {
                return false;
            }
        }
    }
    if (haveOffsets && !haveCounts) {
        // No byte counts (the reader estimates them): every strip must at
        // least start inside the file.
        for (std::uint64_t offset : offsets) {
            if (offset >= size) {
                return false;
            }
        }
        return true;
    }
    if (!haveOffsets || !haveCounts) {
        return true;
    }
    if (offsets.empty() || counts.empty()) {
        return true;  // lists too long to check here
    }
    if (offsets.size() != counts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (counts[i] == 0 || !Inside(offsets[i], counts[i], size)) {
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

}  // namespace Orvo::Decoder

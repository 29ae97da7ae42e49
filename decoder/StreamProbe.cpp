#include "decoder/StreamProbe.h"

#include <algorithm>
#include <cstring>

namespace Orvo::Decoder {

namespace {

std::uint32_t LittleEndian16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return LittleEndian16(p) | LittleEndian16(p + 2) << 16;
}

std::uint32_t BigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]);
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return BigEndian16(p) << 16 | BigEndian16(p + 2);
}

}  // namespace

// A GIF stream: "GIF87a" or "GIF89a", the logical screen descriptor (7 bytes,
// with the global colour table's size in the low bits of its flags), then
// blocks: extensions (0x21, label, sub-blocks ending in a zero length), image
// descriptors (0x2C, left, top, width, height, flags), the trailer (0x3B).
bool StreamProbe::ReadGifFrameSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                                   std::uint32_t& height) {
    if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) {
        return false;
    }
    std::size_t position = 13;
    const std::uint8_t screenFlags = data[10];
    if ((screenFlags & 0x80) != 0) {
        position += 3u * (2u << (screenFlags & 0x07));
    }
    while (position < size) {
        const std::uint8_t block = data[position++];
        if (block == 0x2C) {
            if (size - position < 9) {
                return false;
            }
            width = LittleEndian16(data + position + 4);
            height = LittleEndian16(data + position + 6);
            return true;
        }
        if (block != 0x21 || position >= size) {
            return false;  // the trailer before any frame, or not a block at all
        }
        ++position;  // the extension's label
        while (position < size) {
            const std::size_t length = data[position++];
            if (length == 0) {
                break;
            }
            position += length;
        }
    }
    return false;
}

// A code stream: SOC (FF4F), then SIZ (FF51): its length (2), capabilities
// (2), the reference grid's width and height (4 each) and the image's offsets
// on it (4 each). A JP2 file: boxes of length (4) and type (4); the header
// box "jp2h" holds "ihdr": height (4), width (4).
bool StreamProbe::ReadJpeg2000Size(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                                   std::uint32_t& height) {
    if (size >= 24 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51) {
        const std::uint32_t gridWidth = BigEndian32(data + 8);
        const std::uint32_t gridHeight = BigEndian32(data + 12);
        const std::uint32_t left = BigEndian32(data + 16);
        const std::uint32_t top = BigEndian32(data + 20);
        if (left >= gridWidth || top >= gridHeight) {
            return false;
        }
        width = gridWidth - left;
        height = gridHeight - top;
        return true;
    }
    const std::uint8_t ihdr[4] = {'i', 'h', 'd', 'r'};
    for (std::size_t at = 4; at + 12 <= size && at < 4096; ++at) {
        if (std::memcmp(data + at, ihdr, 4) == 0) {
            height = BigEndian32(data + at + 4);
            width = BigEndian32(data + at + 8);
            return true;
        }
    }
    return false;
}

// JPEG markers: 0xFF, any number of 0xFF fill bytes, the marker code. SOI,
// EOI, TEM and RST0..7 stand alone; every other marker before the scan is
// followed by a big-endian length that counts itself.
std::vector<std::uint8_t> StreamProbe::StripJpegMetadata(const std::uint8_t* data,
                                                         std::size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return std::vector<std::uint8_t>(data, data + size);
    }
    std::vector<std::uint8_t> out;
    out.reserve(size);
    out.insert(out.end(), data, data + 2);
    std::size_t position = 2;
    while (position < size && data[position] == 0xFF) {
        std::size_t markerAt = position + 1;
        while (markerAt < size && data[markerAt] == 0xFF) {
            ++markerAt;
        }
        if (markerAt >= size) {
            break;
        }
        const std::uint8_t marker = data[markerAt];
        if (marker == 0xDA || marker == 0xD9) {
            break;  // the scan (or the end): the rest is copied as it is
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            out.push_back(0xFF);
            out.push_back(marker);
            position = markerAt + 1;
            continue;
        }
        if (size - markerAt < 3) {
            break;
        }
        const std::size_t length = BigEndian16(data + markerAt + 1);
        if (length < 2 || size - (markerAt + 1) < length) {
            break;
        }
        const bool metadata =
            (marker >= 0xE1 && marker <= 0xEF && marker != 0xEE) || marker == 0xFE;
        if (!metadata) {
            out.push_back(0xFF);
            out.insert(out.end(), data + markerAt, data + markerAt + 1 + length);
        }
        position = markerAt + 1 + length;
    }
    out.insert(out.end(), data + position, data + size);
    return out;
}

// An icon file: reserved (2 bytes, 0), type (2 bytes, 1 for icons), count (2
// bytes), then count entries of 16 bytes, each ending in the image's size and
// offset (4 bytes each).
bool StreamProbe::IsIconDirectorySound(const std::uint8_t* data, std::size_t size) {
    if (size < 6 || LittleEndian16(data) != 0 || LittleEndian16(data + 2) != 1) {
        return false;
    }
    const std::size_t count = LittleEndian16(data + 4);
    const std::size_t directoryEnd = 6 + 16 * count;
    if (count == 0 || directoryEnd > size) {
        return false;
    }
    const std::uint8_t* first = data + 6;
    const std::uint64_t imageSize = LittleEndian32(first + 8);
    const std::uint64_t imageOffset = LittleEndian32(first + 12);
    return imageSize > 0 && imageOffset >= directoryEnd && imageOffset + imageSize <= size;
}

// Header: byte order, 42 (or 43 with 8-byte offsets), the first directory's
// offset; a directory: its entry count, then entries of tag, type, count and
// a value that is inline when it fits (a SHORT in the first two bytes).
int StreamProbe::ReadTiffPhotometric(const std::uint8_t* data, std::size_t size) {
    if (size < 16) {
        return -1;
    }
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M')) {
        return -1;
    }
    auto read = [&](std::uint64_t at, int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value << 8 | data[at + (little ? bytes - 1 - i : i)];
        }
        return value;
    };
    const std::uint64_t version = read(2, 2);
    if (version != 42 && version != 43) {
        return -1;
    }
    const bool large = version == 43;
    const std::uint64_t directory = read(large ? 8 : 4, large ? 8 : 4);
    const int countBytes = large ? 8 : 2;
    const std::uint64_t entryBytes = large ? 20 : 12;
    if (directory > size || size - directory < static_cast<std::uint64_t>(countBytes)) {
        return -1;
    }
    const std::uint64_t entries = read(directory, countBytes);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + countBytes + i * entryBytes;
        if (entry + entryBytes > size) {
            return -1;
        }
        if (read(entry, 2) == 262 && read(entry + 2, 2) == 3) {
            return static_cast<int>(read(entry + (large ? 12 : 8), 2));
        }
    }
    return -1;
}

std::uint32_t StreamProbe::CountFrames(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint32_t Most = 65535;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
        if (size < 13) {
            return 0;
        }
        std::size_t position = 13;
        if ((data[10] & 0x80) != 0) {
            position += 3u * (2u << (data[10] & 0x07));
        }
        // Sub-blocks up to their empty end.
        auto skipBlocks = [&] {
            while (position < size) {
                const std::size_t length = data[position++];
                if (length == 0) {
                    return;
                }
                position += length;
            }
        };
        std::uint32_t frames = 0;
        while (position < size && frames < Most) {
            const std::uint8_t block = data[position++];
            if (block == 0x2C) {
                if (size - position < 10) {
                    break;
                }
                ++frames;
                const std::uint8_t flags = data[position + 8];
                position += 9;
                if ((flags & 0x80) != 0) {
                    position += 3u * (2u << (flags & 0x07));
                }
                ++position;  // the LZW minimum code size
                skipBlocks();
            } else if (block == 0x21) {
                ++position;
                skipBlocks();
            } else {
                break;  // the trailer, or anything else
            }
        }
        return frames;
    }
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        // acTL (frame count, plays) comes before the image data.
        for (std::size_t position = 8; position + 12 <= size;) {
            const std::uint32_t length = BigEndian32(data + position);
            if (std::memcmp(data + position + 4, "acTL", 4) == 0 && length >= 8 &&
                position + 16 <= size) {
                return std::min(BigEndian32(data + position + 8), Most);
            }
            if (std::memcmp(data + position + 4, "IDAT", 4) == 0 || length > size) {
                break;
            }
            position += 12 + static_cast<std::size_t>(length);
        }
        return 1;
    }
    if (size >= 6 && LittleEndian16(data) == 0 && LittleEndian16(data + 2) == 1) {
        return LittleEndian16(data + 4);
    }
    const bool little = size >= 8 && data[0] == 'I' && data[1] == 'I';
    const bool big = size >= 8 && data[0] == 'M' && data[1] == 'M';
    if (little || big) {
        auto read = [&](std::uint64_t at, int bytes) {
            std::uint64_t value = 0;
            for (int i = 0; i < bytes; ++i) {
                value = value << 8 | data[at + (little ? bytes - 1 - i : i)];
            }
            return value;
        };
        const std::uint64_t version = read(2, 2);
        if (version != 42 && !(version == 43 && size >= 16)) {
            return 0;
        }
        const bool large = version == 43;
        const int offsetBytes = large ? 8 : 4;
        const int countBytes = large ? 8 : 2;
        const std::uint64_t entryBytes = large ? 20 : 12;
        std::uint64_t directory = read(large ? 8 : 4, offsetBytes);
        std::uint32_t frames = 0;
        // A chain that loops back ends where it would repeat (the offsets
        // only go on while they grow, as writers lay them out, or stop).
        std::uint64_t previous = 0;
        while (directory != 0 && directory > previous && directory < size &&
               size - directory >= static_cast<std::uint64_t>(countBytes) && frames < Most) {
            const std::uint64_t entries = read(directory, countBytes);
            const std::uint64_t next = directory + countBytes + entries * entryBytes;
            if (entries > size || next > size ||
                size - next < static_cast<std::uint64_t>(offsetBytes)) {
                break;
            }
            ++frames;
            previous = directory;
            directory = read(next, offsetBytes);
        }
        return frames;
    }
    return 0;
}

}  // namespace Orvo::Decoder

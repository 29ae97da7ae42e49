// PngRows: the chunk walk, the inflate into a window of two rows, the five
// filters undone, the row widened.
#include "decoder/PngRows.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "decoder/BgraShuffle.h"
#include "decoder/PngFilters.h"

namespace Orvo::Decoder {

namespace {

using Ending = PngRows::Ending;
using Got = FileBytes::Got;

constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Packs the four letters in the order Big32 reads them from the file, so a chunk's type compares
// as one integer: "IHDR" gives 0x49484452. The array of 5 leaves room for the literal's closing
// zero.
constexpr std::uint32_t Type(const char (&name)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

constexpr std::uint32_t Ihdr = Type("IHDR");
constexpr std::uint32_t Plte = Type("PLTE");
constexpr std::uint32_t Idat = Type("IDAT");
constexpr std::uint32_t Iend = Type("IEND");
constexpr std::uint32_t Trns = Type("tRNS");
constexpr std::uint32_t Gama = Type("gAMA");
// A chunk's checksum covers its type as well as its data; StartIdat feeds these four bytes in
// first because the data follows piece by piece.
constexpr std::uint8_t IdatName[4] = {'I', 'D', 'A', 'T'};

// A chunk whose type's first letter is upper case must be understood.
bool IsCritical(std::uint32_t type) {
    // Lower case is bit 0x20 of a letter, and the first letter sits in the top byte: 'I' (0x49)
    // has it clear, 't' (0x74) has it set.
    return (type & 0x20000000u) == 0;
}

std::uint32_t Big32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

std::uint16_t Big16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Called for answers other than Whole: a file that ends too early is Incomplete, anything else
// Unreadable.
Ending FromGot(Got got) {
    return got == Got::Short ? Ending::Incomplete : Ending::Unreadable;
}

// The gamma 1/2.2 as a gAMA chunk writes it: against the library's screen
// gamma of 2.2 it changes nothing.
constexpr std::uint32_t NeutralGamma = 45455;

// Blue goes in the lowest byte, so on a little-endian processor Store writes the bytes as blue,
// green, red, alpha.
std::uint32_t Bgra(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
    return std::uint32_t{blue} | std::uint32_t{green} << 8 | std::uint32_t{red} << 16 |
           std::uint32_t{alpha} << 24;
}

void Store(std::uint8_t* target, std::uint32_t colour) {
    std::memcpy(target, &colour, 4);
}

}  // namespace

PngRows::PngRows(FileBytes& source) : bytes(source) {}

// Defaulted here, where igzip_lib.h makes inflate_state a complete type, as deleting the inflater
// requires.
PngRows::~PngRows() = default;

// Reads the length and type at `position` without moving it; the caller steps on once it is done
// with the chunk. Row means that the head was read. Lengths above 2^31 - 1 are outside what PNG
// allows.
Ending PngRows::ReadChunkHead(std::uint32_t& length, std::uint32_t& type) {
    const std::uint8_t* head = nullptr;
    const Got got = bytes.View(position, 8, head);
    if (got != Got::Whole) {
        return FromGot(got);
    }
    length = Big32(head);
    type = Big32(head + 4);
    return length > 0x7FFFFFFFu ? Ending::Damaged : Ending::Row;
}

// Whether the chunk at `start` (its length field) of `length` data bytes has
// the checksum it carries; Row when it could be read.
Ending PngRows::CheckChunkCrc(std::uint64_t start, std::uint32_t length, bool& sound) {
    // The checksum runs over type and data but not the length field, hence start + 4 and length +
    // 4. For an IEND of length 0, four bytes are summed and the stored value is read at start + 8.
    // `sound` is set only when Row is returned.
    std::uint32_t crc = 0;
    std::uint64_t offset = start + 4;
    std::uint64_t left = std::uint64_t{length} + 4;
    while (left > 0) {
        const std::uint8_t* piece = nullptr;
        std::size_t got = 0;
        // ViewSome may give less than asked, so the checksum is carried from piece to piece and a
        // long chunk need not be in view at once.
        const Got read = bytes.ViewSome(offset, static_cast<std::size_t>(left), piece, got);
        if (read != Got::Whole) {
            return FromGot(read);
        }
        crc = crc32_gzip_refl(crc, piece, got);
        offset += got;
        left -= got;
    }
    const std::uint8_t* stored = nullptr;
    const Got read = bytes.View(offset, 4, stored);
    if (read != Got::Whole) {
        return FromGot(read);
    }
    sound = Big32(stored) == crc;
    return Ending::Row;
}

// The chunks before the first IDAT that change the pixels.
Ending PngRows::ReadAncillary(std::uint32_t length, std::uint32_t type) {
    // Other ancillary chunks are passed over without looking at their checksum. Row tells Start to
    // go on; any other answer makes it leave the file.
    if (type != Trns && type != Gama) {
        return Ending::Row;
    }
    bool sound = false;
    if (const Ending read = CheckChunkCrc(position, length, sound); read != Ending::Row) {
        return read;
    }
    if (!sound) {
        return Ending::Row;  // left out, as the library leaves it out
    }
    const std::uint8_t* data = nullptr;
    if (const Got got = bytes.View(position + 8, length, data); got != Got::Whole) {
        return FromGot(got);
    }
    if (type == Gama) {
        // The library keeps an 8-bit palette's colours as written whatever
        // the gamma.
        const bool palette8 = header.colourType == 3 && header.bitDepth == 8;
        // The conditional binds last: an 8-bit palette or a neutral gamma goes on, any other gamma
        // leaves the file to the library.
        return palette8 || (length == 4 && Big32(data) == NeutralGamma) ? Ending::Row
                                                                        : Ending::NotOurs;
    }
    switch (header.colourType) {
        case 3:
            // A tRNS ahead of its PLTE finds no entries yet and is refused. The length test also
            // keeps the copy inside paletteAlpha, since a palette has at most 256 entries. A
            // shorter tRNS is fine: 3 values for 16 entries leave entries 3 to 15 at the 0xFF
            // Start filled in.
            if (paletteEntries == 0 || length > paletteEntries) {
                return Ending::NotOurs;
            }
            std::memcpy(paletteAlpha, data, length);
            return Ending::Row;
        case 0:
            // Below 8 bits the library's handling of a tRNS grey is its own.
            if (length != 2 || header.bitDepth != 8) {
                return Ending::NotOurs;
            }
            transparent[0] = Big16(data);
            hasTransparentColour = true;
            return Ending::Row;
        case 2:
            if (length != 6) {
                return Ending::NotOurs;
            }
            transparent[0] = Big16(data);
            transparent[1] = Big16(data + 2);
            transparent[2] = Big16(data + 4);
            hasTransparentColour = true;
            return Ending::Row;
        // Grey with alpha and RGB with alpha carry their own alpha, so a tRNS there is refused.
        default:
            return Ending::NotOurs;
    }
}

// Must succeed before NextRow. It checks the signature and IHDR, walks the chunks up to the first
// IDAT, then sets up the two rows, the inflater and the colour table. Whatever it does not take, a
// truncated or unreadable file included, is answered NotOurs before any row is written, so the
// caller can still use another reader; a failed allocation is OutOfMemory.
Ending PngRows::Start() {
    const std::uint8_t* data = nullptr;
    // 33 bytes: the signature (8), the chunk's length and type (8), its data (13) and its checksum
    // (4).
    if (bytes.View(0, 8 + 8 + 13 + 4, data) != Got::Whole || std::memcmp(data, Signature, 8) != 0 ||
        Big32(data + 8) != 13 || Big32(data + 12) != Ihdr) {
        return Ending::NotOurs;
    }
    const std::uint8_t* fields = data + 16;
    header.width = Big32(fields);
    header.height = Big32(fields + 4);
    header.bitDepth = fields[8];
    header.colourType = fields[9];
    // Samples of 16 bits are not taken; those below 8 bits only for grey and palette.
    const bool depthFits = header.bitDepth == 8 ||
                           ((header.colourType == 0 || header.colourType == 3) &&
                            (header.bitDepth == 1 || header.bitDepth == 2 || header.bitDepth == 4));
    header.channels = header.colourType == 2   ? 3
                      : header.colourType == 4 ? 2
                      : header.colourType == 6 ? 4
                                               : 1;
    const bool knownType = header.colourType == 0 || header.colourType == 2 ||
                           header.colourType == 3 || header.colourType == 4 ||
                           header.colourType == 6;
    // The last three fields are compression, filter method and interlace: all must be 0, so
    // interlaced files are refused. The checksum covers the type and the 13 data bytes, 17 from
    // offset 12, and is stored at 29.
    if (header.width == 0 || header.height == 0 || header.width > MaxSide ||
        header.height > MaxSide || !knownType || !depthFits || fields[10] != 0 || fields[11] != 0 ||
        fields[12] != 0 || crc32_gzip_refl(0, data + 12, 17) != Big32(data + 29)) {
        return Ending::NotOurs;
    }
    position = 8 + 8 + 13 + 4;
    std::fill(paletteAlpha + 0, paletteAlpha + 256, std::uint8_t{0xFF});
    bool paletteSeen = false;
    for (;;) {
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        if (ReadChunkHead(length, type) != Ending::Row) {
            return Ending::NotOurs;
        }
        if (type == Idat) {
            StartIdat(length);
            break;
        }
        if (type == Plte) {
            bool sound = false;
            // At most one palette, of 1 to 256 whole entries of three bytes. For RGB with or
            // without alpha it is merely a suggestion, so it is checked and then passed over.
            if (paletteSeen || header.colourType == 0 || header.colourType == 4 ||
                length % 3 != 0 || length == 0 || length / 3 > 256 ||
                CheckChunkCrc(position, length, sound) != Ending::Row || !sound) {
                return Ending::NotOurs;
            }
            paletteSeen = true;
            if (header.colourType == 3) {
                // A palette may not hold more entries than the depth can index: with 2 bits, 4
                // entries or 12 bytes.
                if (length / 3 > (1u << header.bitDepth) ||
                    bytes.View(position + 8, length, data) != Got::Whole) {
                    return Ending::NotOurs;
                }
                paletteEntries = length / 3;
                std::memcpy(palette, data, length);
            }
        } else if (IsCritical(type)) {
            return Ending::NotOurs;  // IHDR again, IEND before the data, or unknown
        } else if (ReadAncillary(length, type) != Ending::Row) {
            return Ending::NotOurs;
        }
        // The 12 bytes around the data are length, type and checksum: a tRNS of 2 bytes at offset
        // 33 puts the next chunk at 47.
        position += std::uint64_t{length} + 12;
    }
    if (header.colourType == 3 && paletteEntries == 0) {
        return Ending::NotOurs;
    }
    // Computed in 64 bits and rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes, 5 RGB
    // pixels take 15. The filters' distance to the left is a whole pixel but at least one byte, so
    // the 1-bit row uses 1 and the RGB row 3.
    const std::uint64_t bits = std::uint64_t{header.width} * header.bitDepth * header.channels;
    rowBytes = static_cast<std::size_t>((bits + 7) / 8);
    pixelBytes = std::max<std::size_t>(1, header.bitDepth * header.channels / 8);
    try {
        // Each row: its filter byte, the bytes, 16 bytes of room.
        rows.assign(2 * (rowBytes + 17), 0);
        inflater = std::make_unique<inflate_state>();
    } catch (const std::bad_alloc&) {
        return Ending::OutOfMemory;
    }
    // NextRow swaps before it inflates, so the first row goes into the first half and finds the
    // second half, still all zero, above it: PNG's filters take the row above the first as zeros.
    above = rows.data();
    current = rows.data() + rowBytes + 17;
    // The init resets the state, crc_flag included, so the flag comes after it. ISAL_ZLIB makes
    // the inflater expect the zlib header and trailer around the deflate data.
    isal_inflate_init(inflater.get());
    inflater->crc_flag = ISAL_ZLIB;
    BuildColours();
    return Ending::Row;
}

// Fills the table Widen looks one-channel samples up in; the other colour types do not use it. It
// needs the palette, its alpha and the tRNS grey, so it runs after the chunk walk.
void PngRows::BuildColours() {
    if (header.colourType == 3) {
        // Indices beyond the palette: the library's bitmap of 8 bits (8-bit
        // and 2-bit files) has the grey of the index there, those of 1 and
        // 4 bits black.
        const bool greyBeyond = header.bitDepth == 8 || header.bitDepth == 2;
        // All 256 places are filled before the palette goes over them, so no index reads an unset
        // colour. With 200 entries of 8 bits, index 210 gives grey 210.
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto grey = static_cast<std::uint8_t>(greyBeyond ? i : 0);
            colours[i] = Bgra(grey, grey, grey, 0xFF);
        }
        for (std::uint32_t i = 0; i < paletteEntries; ++i) {
            colours[i] = Bgra(palette[i][0], palette[i][1], palette[i][2], paletteAlpha[i]);
        }
    } else if (header.colourType == 0) {
        // Stretches the samples to 0 to 255: at 2 bits top is 3, and sample 2 becomes 2 * 255 / 3
        // = 170.
        const std::uint32_t top = (1u << header.bitDepth) - 1;
        for (std::uint32_t i = 0; i <= top; ++i) {
            const auto grey = static_cast<std::uint8_t>(i * 255 / top);
            // A tRNS grey makes its samples transparent.
            const bool clear = hasTransparentColour && transparent[0] == i;
            colours[i] = Bgra(grey, grey, grey, clear ? 0 : 0xFF);
        }
    }
}

// Gives the next piece of the current IDAT chunk and adds it to the running checksum. Row with
// `got` 0 means the chunk's data is used up, at once for an empty chunk; CheckIdatCrc may be
// called then.
Ending PngRows::TakeIdatData(const std::uint8_t*& piece, std::size_t& got) {
    got = 0;
    const std::uint64_t dataEnd = idatStart + 8 + idatLength;
    if (idatNext >= dataEnd) {
        return Ending::Row;
    }
    const Got read = bytes.ViewSome(idatNext,
                                    static_cast<std::size_t>(std::min<std::uint64_t>(
                                        dataEnd - idatNext, std::uint64_t{1} << 30)),
                                    piece, got);
    if (read != Got::Whole) {
        return FromGot(read);
    }
    // The sum is taken as the data is handed out, so a mismatch shows only at the chunk's end,
    // when rows inflated from it may already have been delivered.
    idatCrc = crc32_gzip_refl(idatCrc, piece, got);
    idatNext += got;
    return Ending::Row;
}

Ending PngRows::CheckIdatCrc() {
    const std::uint64_t dataEnd = idatStart + 8 + idatLength;
    const std::uint8_t* stored = nullptr;
    if (const Got read = bytes.View(dataEnd, 4, stored); read != Got::Whole) {
        return FromGot(read);
    }
    if (Big32(stored) != idatCrc) {
        return Ending::Damaged;
    }
    // Moves on to the next chunk's head, where ReadChunkHead and StartIdat expect to find it.
    position = dataEnd + 4;
    return Ending::Row;
}

// Hands the inflater the next piece of IDAT data, checking each chunk's
// checksum once all of it went; when no IDAT chunk follows, sets idatDone
// (the next chunk's offset in `position`).
Ending PngRows::NextIdatPiece() {
    // Loops because an IDAT chunk may be empty: it is checked, and the next one is tried.
    for (;;) {
        const std::uint8_t* piece = nullptr;
        std::size_t got = 0;
        if (const Ending taken = TakeIdatData(piece, got); taken != Ending::Row) {
            return taken;
        }
        if (got > 0) {
            // The cast is there because next_in is not a pointer to const. InflateRow asks for a
            // new piece only when avail_in is 0, so no input still waiting is replaced.
            inflater->next_in = const_cast<std::uint8_t*>(piece);
            inflater->avail_in = static_cast<std::uint32_t>(got);
            return Ending::Row;
        }
        // The chunk's data is all given: its checksum, then the next chunk.
        if (const Ending checked = CheckIdatCrc(); checked != Ending::Row) {
            return checked;
        }
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        if (const Ending head = ReadChunkHead(length, type); head != Ending::Row) {
            return head;
        }
        if (type != Idat) {
            idatDone = true;
            return Ending::Row;
        }
        StartIdat(length);
    }
}

// `position` must be at the chunk's length field; it stays there until CheckIdatCrc has passed the
// whole chunk.
void PngRows::StartIdat(std::uint32_t length) {
    idatStart = position;
    idatLength = length;
    idatNext = position + 8;
    idatCrc = crc32_gzip_refl(0, IdatName, 4);
}

// Inflates exactly one row, its filter byte included, into `current`. Rows and pieces do not line
// up: a row may need several pieces, and input left over from one stays with the inflater for the
// next row.
Ending PngRows::InflateRow() {
    inflater->next_out = current;
    inflater->avail_out = static_cast<std::uint32_t>(rowBytes + 1);
    while (inflater->avail_out > 0) {
        if (streamEnded) {
            return Ending::Damaged;  // fewer rows than the header declares
        }
        if (inflater->avail_in == 0 && !idatDone) {
            if (const Ending fed = NextIdatPiece(); fed != Ending::Row) {
                return fed;
            }
        }
        // With all the data given, the inflater may still hold output.
        const std::uint32_t roomBefore = inflater->avail_out;
        if (isal_inflate(inflater.get()) != ISAL_DECOMP_OK) {
            return Ending::Damaged;
        }
        // Remembered across calls. A stream that ends with the row's last byte still gives that
        // row, as the loop tests the room first; asking for another row then fails.
        streamEnded = inflater->block_state == ISAL_BLOCK_FINISH;
        // With no input left and no byte gained, another turn would change nothing and the loop
        // would never end.
        if (idatDone && !streamEnded && inflater->avail_out == roomBefore) {
            return Ending::Damaged;  // the data ended before the picture
        }
    }
    return Ending::Row;
}

// Works in place and needs `above` to hold the previous row already unfiltered. NextRow has
// checked that the filter byte is at most 4.
void PngRows::Unfilter() {
    std::uint8_t* row = current + 1;
    const std::uint8_t* up = above + 1;
    const std::size_t step = pixelBytes;
    switch (current[0]) {
        case 1:  // Sub
            // The first pixel has none on its left, which counts as zero, so its bytes stay as
            // they are.
            for (std::size_t i = step; i < rowBytes; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
            }
            break;
        case 2:  // Up
            for (std::size_t i = 0; i < rowBytes; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
            }
            break;
        case 3:  // Average
            for (std::size_t i = 0; i < step && i < rowBytes; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + (up[i] >> 1));
            }
            for (std::size_t i = step; i < rowBytes; ++i) {
                // The sum is made in int, so its ninth bit is kept: 200 and 101 give 301 >> 1 =
                // 150.
                row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - step] + up[i]) >> 1));
            }
            break;
        case 4:  // Paeth
            // The forms for 3 and 4 byte pixels read 4 bytes at a time, past the end for a last
            // pixel of 3; the room Start left after each row covers that.
            PngFilters::UndoPaeth(row, up, rowBytes, step);
            break;
        default:  // None
            break;
    }
}

// Writes 4 * width bytes to `target` and leaves `current` untouched, because the next row's filter
// reads it as the row above.
void PngRows::Widen(std::uint8_t* target) const {
    const std::uint8_t* row = current + 1;
    const std::uint32_t width = header.width;
    if (header.channels == 1) {
        const std::uint32_t depth = header.bitDepth;
        if (depth == 8) {
            for (std::uint32_t x = 0; x < width; ++x) {
                Store(target + 4 * x, colours[row[x]]);
            }
            return;
        }
        const std::uint32_t perByte = 8 / depth;
        const std::uint32_t mask = (1u << depth) - 1;
        for (std::uint32_t x = 0; x < width; ++x) {
            // The leftmost pixel is in the highest bits. At 2 bits, x = 5 is the second pixel of
            // byte 1: the shift is 8 - 2 * 2 = 4, which picks bits 5 and 4.
            const std::uint32_t shift = 8 - depth * (x % perByte + 1);
            Store(target + 4 * x, colours[row[x / perByte] >> shift & mask]);
        }
        return;
    }
    switch (header.colourType) {
        case 4:
            for (std::uint32_t x = 0; x < width; ++x, row += 2) {
                Store(target + 4 * x, Bgra(row[0], row[0], row[0], row[1]));
            }
            return;
        case 2:
            // Here alpha depends on each pixel's colour, so these rows take the plain loop instead
            // of BgraShuffle.
            if (hasTransparentColour) {
                for (std::uint32_t x = 0; x < width; ++x, row += 3) {
                    const bool clear = row[0] == transparent[0] && row[1] == transparent[1] &&
                                       row[2] == transparent[2];
                    Store(target + 4 * x, Bgra(row[0], row[1], row[2], clear ? 0 : 0xFF));
                }
                return;
            }
            // The shuffle returns the number of pixels it has written and the loop does the rest:
            // after 96 of 100, it writes 96 to 99.
            for (std::uint32_t x = BgraShuffle::Widen<BgraShuffle::Order::Rgb>(row, target, width);
                 x < width; ++x) {
                const std::uint8_t* pixel = row + 3 * x;
                Store(target + 4 * x, Bgra(pixel[0], pixel[1], pixel[2], 0xFF));
            }
            return;
        // Only RGB with alpha arrives here: Start refuses unknown types, and those of one channel
        // returned above.
        default:
            for (std::uint32_t x = BgraShuffle::Widen<BgraShuffle::Order::Rgba>(row, target, width);
                 x < width; ++x) {
                const std::uint8_t* pixel = row + 4 * x;
                Store(target + 4 * x, Bgra(pixel[0], pixel[1], pixel[2], pixel[3]));
            }
            return;
    }
}

// Gives the rows from the top, one a call, after a successful Start. `target` is written only once
// the row is inflated whole and its filter is known. A failure is final: the rows are already
// swapped and part of the stream is used.
Ending PngRows::NextRow(std::uint8_t* target) {
    if (rowsDone >= header.height || inflater == nullptr) {
        return Ending::Damaged;
    }
    // The row decoded last becomes the one above without a copy, and the older one is overwritten.
    std::swap(above, current);
    if (const Ending inflated = InflateRow(); inflated != Ending::Row) {
        return inflated;
    }
    if (current[0] > 4) {
        return Ending::Damaged;  // no such filter
    }
    Unfilter();
    Widen(target);
    ++rowsDone;
    return Ending::Row;
}

// Called once the last row is out; Row means the file is sound up to its IEND. It checks what the
// rows did not need: the rest of the current IDAT chunk and the chunks after it.
Ending PngRows::Finish() {
    if (rowsDone != header.height || inflater == nullptr) {
        return Ending::Damaged;
    }
    // The rest of the current IDAT chunk, for its checksum; whatever the
    // deflate stream holds after the last row is not looked at.
    if (!idatDone) {
        const std::uint8_t* piece = nullptr;
        std::size_t got = 0;
        // Taking the pieces is enough to complete the checksum; they are not inflated. If
        // NextIdatPiece already met another chunk, `position` is there and this part is skipped.
        do {
            if (const Ending taken = TakeIdatData(piece, got); taken != Ending::Row) {
                return taken;
            }
        } while (got > 0);
        if (const Ending checked = CheckIdatCrc(); checked != Ending::Row) {
            return checked;
        }
    }
    // The chunks up to IEND: critical ones must be sound.
    for (;;) {
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        if (const Ending head = ReadChunkHead(length, type); head != Ending::Row) {
            return head;
        }
        if (IsCritical(type)) {
            // Further IDAT chunks and a PLTE after the data are let through if their checksum
            // holds; a second IHDR or an unknown critical chunk is damage.
            if (type != Idat && type != Iend && type != Plte) {
                return Ending::Damaged;
            }
            bool sound = false;
            if (const Ending read = CheckChunkCrc(position, length, sound); read != Ending::Row) {
                return read;
            }
            if (!sound) {
                return Ending::Damaged;
            }
            // The walk stops here, so bytes after IEND are not looked at.
            if (type == Iend) {
                return Ending::Row;
            }
        } else {
            // An ancillary chunk must be there whole, as the file goes on.
            const std::uint8_t* last = nullptr;
            // Asking for its four checksum bytes shows that the file reaches the chunk's end;
            // their value is not compared.
            if (const Got read = bytes.View(position + 8 + length, 4, last); read != Got::Whole) {
                return FromGot(read);
            }
        }
        position += std::uint64_t{length} + 12;
    }
}

}  // namespace Orvo::Decoder

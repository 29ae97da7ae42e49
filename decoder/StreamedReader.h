// StreamedReader: reads a picture a row at a time from its file, for the
// count of maps too large to hold, inside the decoding process and under its
// confinement.
//
// Read are: BMP with a 40-byte header, uncompressed, 24 or 32 bits per pixel,
// rows bottom-up or top-down (read at their offsets, top row first); binary
// PGM and PPM with a maximum sample of 255 and binary PBM; PNG of 8 bits per
// sample or fewer, not interlaced, that PngRows decodes (the pixels the
// whole-picture decoder's library gives); uncompressed TGA of 24 or 32 bits
// (or 8 grey); TIFF strips and tiles of the layouts StreamedTiff takes.
// Anything else, or a file
// whose content is not of the format its name gives, is answered
// NotStreamable before any row, so that the caller decodes it whole instead
// and reports it as it always has.
//
// Rows go out as the whole-picture decoder hands pixels over: width * 4
// bytes, blue, green, red, alpha, top row first. A file that holds less data
// than its header declares is answered Incomplete (before the first row when
// its size says so, or when a read comes up short), damaged data Damaged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "decoder/FileBytes.h"
#include "loader/DecodeProtocol.h"

namespace Orvo::Decoder {

class StreamedReader {
public:
    // Told the size once the header is read, before the first row.
    using SizeAnnouncer = std::function<void(std::uint32_t width, std::uint32_t height)>;
    // Takes one row; false, with errno set, when it cannot.
    using RowWriter = std::function<bool(const std::uint8_t* row)>;

    // Reads the picture from descriptor `fd` (read with pread, from offset
    // 0), its format from `fileName`. The reply's stage: Decoded after every
    // row was written, NotStreamable before any, or why it stopped.
    static Loader::DecodeProtocol::Reply Read(const std::string& fileName, int fd,
                                              const SizeAnnouncer& announce,
                                              const RowWriter& writer);
    // The same over bytes at hand: in memory (the whole-picture decode of
    // the formats read here) or from a descriptor.
    static Loader::DecodeProtocol::Reply Read(const std::string& fileName, FileBytes& bytes,
                                              const SizeAnnouncer& announce,
                                              const RowWriter& writer);
};

}  // namespace Orvo::Decoder

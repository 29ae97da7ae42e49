// PngRows: a PNG reader of our own, a row at a time, for the common maps:
// grey, grey with alpha, RGB, RGBA and palette pictures of 8 bits a sample or
// fewer (1, 2, 4 and 8 for grey and palette), not interlaced.
//
// The file is walked chunk by chunk, every length checked against the file:
//
//   signature | IHDR | ... PLTE ... tRNS ... | IDAT IDAT ... | ... IEND
//
// The IDAT data is inflated (ISA-L's stateful inflate, zlib wrapper) one
// filtered row at a time into a window of two rows, the row above and the
// current one, and each row's filter (None, Sub, Up, Average, Paeth) undone
// in place; then the row is widened to blue, green, red, alpha.
//
// The pixels are those of the whole-picture decoder's image library for the
// same file: a palette's missing tRNS entries are opaque; a tRNS grey or RGB
// colour of 8 bits is transparent; a palette index beyond the palette gives the
// library's default (grey of the index for 2- and 8-bit files, black for 1-
// and 4-bit); a gamma chunk of 1/2.2 (or an sRGB chunk) leaves the samples as
// written, and any gamma an 8-bit palette's. Whatever this reader would decode otherwise
// than that library (another gamma, 16-bit samples, interlacing, a header or
// chunk order the library judges itself) is answered NotOurs before any row,
// and is decoded by the library.
//
// Chunk checksums are treated as the library treats them: a critical chunk
// (IHDR, PLTE, IDAT, IEND) with a wrong one is damage; an ancillary chunk
// with a wrong one is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/FileBytes.h"

struct inflate_state;

namespace Orvo::Decoder {

class PngRows {
public:
    // How the reader stopped.
    enum class Ending {
        Row,          // a row was written (NextRow), or all is well so far
        NotOurs,      // not a PNG this reader decodes: nothing was written
        Incomplete,   // the file ended before the picture did
        Damaged,      // the data is corrupt: a checksum, the deflate stream, a chunk
        Unreadable,   // reading the file failed (errno in GetError())
        OutOfMemory,  // a buffer could not be had
    };

    // The header's facts.
    struct Header {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t bitDepth = 0;    // bits a sample
        std::uint32_t colourType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
        std::uint32_t channels = 0;
    };

    // The largest side the library's reader accepts; beyond it, NotOurs.
    static constexpr std::uint32_t MaxSide = 1000000;

    explicit PngRows(FileBytes& bytes);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Reads the chunks up to the first IDAT. Row when the picture is one this
    // reader decodes (its header then known), else why not.
    Ending Start();
    const Header& GetHeader() const { return header; }

    // Writes the next row, top row first, width * 4 bytes blue, green, red,
    // alpha, into `target`. Row, or why it stopped.
    Ending NextRow(std::uint8_t* target);

    // After the last row: the rest of the file up to its end chunk. Row when
    // it is there whole.
    Ending Finish();

    int GetError() const { return bytes.GetError(); }

private:
    Ending ReadChunkHead(std::uint32_t& length, std::uint32_t& type);
    Ending ReadAncillary(std::uint32_t length, std::uint32_t type);
    Ending CheckChunkCrc(std::uint64_t start, std::uint32_t length, bool& sound);
    Ending NextIdatPiece();
    // The next piece of the current IDAT chunk's data, taken into its
    // checksum; `got` 0 once the chunk's data is all taken.
    Ending TakeIdatData(const std::uint8_t*& piece, std::size_t& got);
    // The current IDAT chunk's stored checksum against the one computed.
    Ending CheckIdatCrc();
    void StartIdat(std::uint32_t length);
    Ending InflateRow();
    void Unfilter();
    void Widen(std::uint8_t* target) const;
    void BuildColours();

    FileBytes& bytes;
    Header header;
    std::uint64_t position = 8;  // the next chunk's offset
    std::size_t pixelBytes = 1;  // the filter's step: bytes a whole pixel, at least 1
    std::size_t rowBytes = 0;    // filtered bytes a row, without its filter byte
    std::uint32_t rowsDone = 0;

    // PLTE and tRNS.
    std::uint8_t palette[256][3] = {};
    std::uint32_t paletteEntries = 0;
    std::uint8_t paletteAlpha[256] = {};
    bool hasTransparentColour = false;
    std::uint16_t transparent[3] = {};
    // The 32-bit colour of every palette index or grey sample.
    std::uint32_t colours[256] = {};

    // The IDAT stream: the current chunk's data still to inflate, and its CRC.
    std::uint64_t idatStart = 0;   // the chunk's type field
    std::uint32_t idatLength = 0;  // its data bytes
    std::uint64_t idatNext = 0;    // the next data byte to hand to inflate
    std::uint32_t idatCrc = 0;     // of its type and the data given so far
    bool idatDone = false;         // no IDAT chunk is left
    bool streamEnded = false;
    std::unique_ptr<inflate_state> inflater;

    // Two rows, each with its filter byte first and 16 bytes of room after.
    std::vector<std::uint8_t> rows;
    std::uint8_t* above = nullptr;
    std::uint8_t* current = nullptr;
};

}  // namespace Orvo::Decoder

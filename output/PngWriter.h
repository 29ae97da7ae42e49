// Orvo::Output::PngWriter: a picture given row by row, written as a PNG file
// into an AtomicFile, every write checked.
//
// The picture comes from a row source: a function that fills row y (0 is the
// top) with width red, green, blue byte triples. Nothing else is assumed
// about where the pixels live (map cells, zone labels, a window's image).
//
// A picture of at most 256 colours is written as an 8-bit palette picture:
// the writer first reads the rows once to collect the colours (stopping at the
// 257th), then reads them again to write their palette indices, unfiltered.
// Any other picture is written as 8-bit RGB with the settings' row filter and
// compression level. Either way the file holds exactly the colours given. The
// source must give the same rows each time it is asked; it is asked for every
// row once or twice, in order from the top, and holds nothing between calls.
//
// A caller that knows its picture's colours may give it as palette indices
// instead (WriteIndexed): the palette and one byte per pixel, written in one
// pass exactly as the palette picture above would be written with the same
// palette order.
//
// Each row is reported to the calling thread's work monitor (stage Writing)
// and is a point where a cancel stops the write: WorkCancelled, or anything
// the row source throws, leaves Write after the file was discarded.
//
// Contents:
//   PngRowFilter, PngSettings   how RGB rows are compressed
//   PngWriter                   the writer
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "output/AtomicFile.h"

namespace Orvo::Output {

enum class PngRowFilter { None, Sub, Up, Average, Paeth, All };

// How RGB pictures are compressed. The defaults were chosen by measurement on
// processed zone maps (bench/PngWriteBench.cpp, figures in bench/README.md).
//
// Unfiltered RGB pictures are deflated by the fast deflater (ISA-L's igzip
// at its level 1) unless fastDeflate is off; palette pictures and filtered
// ones by zlib at level, with runLength.
struct PngSettings {
    PngRowFilter filter = PngRowFilter::None;
    int level = 1;            // zlib 0..9
    bool runLength = false;   // zlib's Z_RLE strategy instead of the default
    bool tryPalette = true;   // look for at most 256 colours first
    bool fastDeflate = true;  // unfiltered RGB: the fast deflater, not zlib
};

class PngWriter {
public:
    using RgbRowSource = std::function<void(std::int32_t y, std::uint8_t* rgb)>;
    // Fills row y (0 is the top) with width palette indices.
    using IndexRowSource = std::function<void(std::int32_t y, std::uint8_t* indices)>;

    using RowFilter = PngRowFilter;
    using Settings = PngSettings;

    // How a write ended. Failed pictures leave nothing at the target.
    enum class Outcome {
        Written,
        BadSize,       // width or height not positive
        FileFailed,    // the file refused: see AtomicFile::GetFailure
        EncoderFailed  // the PNG library stopped (out of memory)
    };

    // Writes a width x height picture from rows into file and commits it.
    // file must not have been opened yet: it is opened here and, on every
    // outcome but Written, discarded.
    static Outcome Write(AtomicFile& file, std::int32_t width, std::int32_t height,
                         const RgbRowSource& rows, const Settings& settings = Settings());

    // The same to a path; on FileFailed, failure holds the stage and errno.
    static Outcome WriteFile(const std::string& path, std::int32_t width, std::int32_t height,
                             const RgbRowSource& rows, WriteFailure& failure,
                             const Settings& settings = Settings());

    // Writes a width x height palette picture: palette holds 1 to 256
    // colours as red, green, blue byte triples, rows give an index below the
    // palette's size for each pixel (a larger one is written as it is).
    // Unfiltered at the settings' level and strategy. BadSize also for a
    // palette that is empty, larger than 256 or not whole triples.
    static Outcome WriteIndexed(AtomicFile& file, std::int32_t width, std::int32_t height,
                                std::span<const std::uint8_t> palette, const IndexRowSource& rows,
                                const Settings& settings = Settings());

    // The number of distinct colours of the rows, up to 257 (257 meaning
    // "more than a palette holds"): the first pass of Write on its own.
    static std::uint32_t CountColours(std::int32_t width, std::int32_t height,
                                      const RgbRowSource& rows);
};

}  // namespace Orvo::Output

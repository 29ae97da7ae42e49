// Orvo::Tessel::LabelImageWriter: the zone labels of a map as a TIFF image of
// one unsigned 32-bit sample per pixel (0 border, zones 1..N), so that label
// images of more than 65,535 zones open in common image tools.
//
// The file: little-endian TIFF, uncompressed, grey (black is zero), one
// sample of 32 bits marked unsigned integer, strips of about 256 KiB, a
// resolution of 1 without unit. A file that would pass 4 GiB is written as
// BigTIFF (64-bit offsets), which the same tools read.
//
// The bytes go to a sink in file order, in a few calls per strip; a sink
// that answers false (a failed write) stops the writer at once, and the
// writer answers false. The sink decides where the bytes go: a checked
// atomic file, a buffer in a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Orvo::Tessel {

class LabelImageWriter {
public:
    // Takes the next bytes of the file; false when they could not be written.
    using ByteSink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

    enum class Form {
        Automatic,  // classic TIFF while it fits in 4 GiB, BigTIFF beyond
        Big,        // BigTIFF whatever the size
    };

    // Writes the width x height labels (row-major, rows from the top) through
    // the sink. Answers true when every byte was taken, false as soon as the
    // sink refused some. Throws std::invalid_argument for a side that is not
    // positive or for no labels; Error::WorkCancelled (between strips) when
    // the calling thread's work is cancelled.
    static bool Write(const std::uint32_t* labels, std::int32_t width, std::int32_t height,
                      const ByteSink& sink, Form form = Form::Automatic);
};

}  // namespace Orvo::Tessel

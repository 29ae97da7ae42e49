// Orvo::Output::LabelImageWriter: the zone labels of a map as a TIFF image of
// one unsigned 32-bit sample per pixel (0 border, zones 1..N), so that label
// images of more than 65,535 zones open in common image tools.
//
// The file: little-endian TIFF, uncompressed, grey (black is zero), one
// sample of 32 bits marked unsigned integer, strips of about 256 KiB, a
// resolution of 1 without unit. A file that would pass 4 GiB is written as
// BigTIFF (64-bit offsets), which the same tools read.
//
// The bytes go to a sink in file order, one call per strip after the
// header; a sink that answers false (a failed write) stops the writer at
// once, and the writer answers false. WriteFile puts the sink over a checked
// atomic file (output/AtomicFile.h): the file appears whole or not at all.
// Each strip's rows are reported to the calling thread's work monitor (stage
// Writing), and a cancel stops the writer between strips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "output/AtomicFile.h"

namespace Orvo::Output {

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

    // How writing to a file ended. A failed write leaves nothing at the
    // target (a file already there keeps its bytes).
    enum class Outcome {
        Written,
        BadSize,    // width or height not positive, or no labels
        FileFailed  // the file refused: failure holds the stage and errno
    };

    // The same into the file at path, through an atomic file: committed when
    // every byte was written, discarded otherwise (also when the work is
    // cancelled: WorkCancelled then leaves this after the discard).
    static Outcome WriteFile(const std::string& path, const std::uint32_t* labels,
                             std::int32_t width, std::int32_t height, Output::WriteFailure& failure,
                             Form form = Form::Automatic);
};

}  // namespace Orvo::Output

// Orvo::Output::ParallelPngEncoder: writes a PNG of unfiltered 8-bit rows
// (RGB or palette indices) whose compressed data is made on several threads.
//
// The rows are cut into segments of about SegmentBytes of raw data (each row
// with its filter byte 0). The calling thread asks the row source for the
// rows of one segment after another, in order from the top; each segment is
// compressed as raw deflate data on a thread of its own, ending on a byte
// boundary (a sync flush; the last one ends the stream), and the compressed
// segments are written in order as IDAT chunks, inside one zlib stream whose
// check value combines the segments'. Segments do not share a dictionary, so
// the bytes of the file depend on the picture and the settings only, never on
// the number of threads; a segment starts compressing with no history, which
// costs a few hundred bytes per segment.
//
// Two deflaters make the segments: zlib at a level and strategy, or the fast
// one (ISA-L's igzip at its level 1, several times faster than zlib's level 1
// for somewhat larger files). Either way the stream is one zlib stream that
// any inflater reads.
//
// Every write goes to the AtomicFile, which keeps the first failure. Each row
// is reported to the calling thread's work monitor (stage Writing, done out of
// `total`, from `before`), and a cancel stops the encoder between rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "output/AtomicFile.h"

namespace Orvo::Output {

class ParallelPngEncoder {
public:
    // Raw bytes of a segment (rows are never split).
    static constexpr std::size_t SegmentBytes = std::size_t{1} << 19;

    // Fills row y with its bytes (rowBytes of them).
    using RowSource = std::function<void(std::int32_t y, std::uint8_t* row)>;

    enum class Result { Written, FileFailed, EncoderFailed };

    // How segments are deflated: zlib's level and strategy apply to Zlib
    // only.
    enum class Deflater { Zlib, Fast };

    struct Compression {
        Deflater deflater = Deflater::Fast;
        int level = 1;     // zlib's 0..9
        int strategy = 0;  // zlib's Z_DEFAULT_STRATEGY, Z_RLE, ...
    };

    struct Picture {
        std::int32_t width = 0;
        std::int32_t height = 0;
        // 3 bytes per pixel (RGB) or, with a palette, 1 (indices).
        std::span<const std::uint8_t> palette;  // RGB triples; empty for RGB
        RowSource rows;
    };

    struct Progress {
        std::uint64_t before = 0;
        std::uint64_t total = 0;
    };

    // Writes the whole file (signature to end) into an opened file; does not
    // commit it.
    static Result Write(AtomicFile& file, const Picture& picture, const Compression& compression,
                        Progress progress);
};

}  // namespace Orvo::Output

// Orvo::Loader::DecoderClient: the loader's side of decoding in a separate
// process.
//
// Every picture is decoded by halvora-decode, started with posix_spawn for
// each load (never fork: the viewer's process has threads). The client opens
// the file read-only and checks it (PictureFile), and passes that descriptor
// (the decoder reads the file in place: no copy of its bytes), a reply pipe
// and an empty memory file for the pixels to the decoder; a file that changed
// by the time the decoder is done is refused, whatever the decoder answered;
// it waits for the reply under a wall-clock deadline that grows once the
// decoder has announced the picture's size (LoadLimits), and kills a decoder
// that overruns it or whose work is cancelled. The protocol is in
// loader/DecodeProtocol.h. What the decoder says of its progress while it
// decodes (the file read by the image library, then the rows handed over)
// is reported as the work's Decoding stage (error/WorkProgress.h), as are
// the rows of a streamed decoding.
//
// Pixel transfer: the decoder writes the 32-bit rows once into the memory
// file; the client maps that file read-only and lends the mapping to the
// raster, whose SetBits makes the loader's only copy. The mapping is released
// with the DecodedPicture.
//
// Streamed decoding (DecodeRows): the decoder reads the file in place and
// sends its rows through a pipe, which the client hands on one at a time; no
// process holds the whole picture, and the file is never read whole (so the
// cap on the size of a file read whole does not apply). The same
// confinement, deadline and completeness checks hold, and the file must not
// change while it is read.
//
// The decoder used is the one installed beside the running program, or the
// one named with SetDecoderPath (tests and tools); no other place is searched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "loader/DecodedPicture.h"

namespace Orvo::Loader {

class DecoderClient {
public:
    // Decodes the file at `path` (UTF-8) in a decoding process. Throws
    // Error::WorkCancelled, with the decoder killed and reaped and everything
    // released, when the calling thread's work is cancelled.
    static DecodedPicture Decode(const std::string& path);

    // What a streamed decoding hands its rows to.
    struct RowReceiver {
        // The picture's size, before the first row: answers Loaded to take
        // the rows, or the outcome that refuses them (the decoder is then
        // stopped).
        std::function<LoadOutcome(std::uint32_t width, std::uint32_t height)> begin;
        // One row: width * 4 bytes, blue, green, red, alpha; top row first.
        std::function<void(const std::uint8_t* row)> row;
    };
    // Decodes the file at `path` row by row. Answers Loaded once every row
    // was handed on and the decoder said the picture was whole; NotStreamed
    // when the file is not one to decode row by row (Decode it whole);
    // otherwise why it failed: rows handed on before then count for nothing.
    // Exceptions of the receiver, and Error::WorkCancelled, stop the decoder
    // and pass through.
    static LoadOutcome DecodeRows(const std::string& path, const RowReceiver& receiver);

    // The decoder beside the running program; empty when there is none.
    static std::string Locate();
    // Remembers the located decoder (program start) or forgets it (program end).
    static void Prepare();
    static void Forget();
    // A decoder executable to use instead of the located one (empty: locate).
    static void SetDecoderPath(const std::string& path);

private:
    static DecodedPicture DecodeFile(const std::string& path);
};

}  // namespace Orvo::Loader

// Orvo::Graphics::ImageDecoder: the loader's side of decoding in a separate
// process.
//
// Every picture is decoded by halvora-decode, started with posix_spawn for
// each load (never fork: the viewer's process has threads). The loader opens
// the file itself (a folder, a FIFO or a device is never handed over), checks
// its size, and passes the open file, a reply pipe and an empty memory file to
// the decoder; it waits for the reply under a wall-clock deadline and kills a
// decoder that overruns it. The protocol is in graphics/DecodeProtocol.h.
//
// Pixel transfer: the decoder writes the 32-bit rows once into the memory
// file; the loader maps that file read-only and lends the mapping to the
// raster, whose SetBits makes the loader's only copy. The mapping is released
// with the DecodedPicture.
//
// Memory: a picture is refused before any pixel is decoded when its pixels,
// cells and processing would need more than the memory limit, by default the
// machine's available memory (MemAvailable), at BytesPerPixel per pixel.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "graphics/DecodedPicture.h"

namespace Orvo::Graphics {

class ImageDecoder {
public:
    // What the program needs per pixel of a picture while it is loaded and
    // processed: the raster (4), the mapped transfer during the copy (4), one
    // map cell (16), the processed picture and its copy (8), the zone fill's
    // stack at worst (8).
    static constexpr std::uint64_t BytesPerPixel = 40;
    // The largest picture file handed to the decoder.
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{1} << 30;

    // Decodes the file at `path` (UTF-8) in a decoding process.
    static DecodedPicture Decode(const std::string& path);

    // Finds the decoder: beside the running program first, then in the build
    // tree this core was built in. Answers the path, empty when there is none.
    static std::string Locate();
    // Remembers the located decoder (program start) or forgets it (program end).
    static void Prepare();
    static void Forget();

    // The memory a picture may claim, in bytes; 0 means the available memory
    // of the machine at the time of each load.
    static void SetMemoryLimit(std::uint64_t bytes);
    static std::uint64_t GetMemoryLimit();
    // The memory limit in force for the next load.
    static std::uint64_t EffectiveMemoryLimit();
    // A decoder executable to use instead of the located one (empty: locate).
    static void SetDecoderPath(const std::string& path);
    // The wall-clock time a decoding may take.
    static void SetTimeLimit(std::chrono::milliseconds limit);
    static std::chrono::milliseconds GetTimeLimit();
};

}  // namespace Orvo::Graphics

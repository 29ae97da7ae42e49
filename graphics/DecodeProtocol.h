// The protocol between the image loader and its decoding process
// (halvora-decode). Shared by both sides; no library beyond the C++ standard.
//
// The loader opens the picture itself and starts the decoder with posix_spawn:
//
//   fd 0  the picture file, read-only; the decoder reads at most the file cap
//   fd 1  a pipe: the decoder writes exactly one Reply and exits
//   fd 2  /dev/null (the decoding libraries chatter on standard error), or
//         the file named by the environment variable HALVORA_DECODER_LOG
//   fd 3  an empty memory file (memfd): on success the decoder sizes it to
//         width * height * 4 bytes and writes the 32-bit pixels into it, top
//         row first, each pixel blue, green, red, alpha, no row padding
//
//   argv: halvora-decode NAME MAX_PIXELS MAX_FILE_BYTES ADDRESS_SPACE CPU_SECONDS
//     NAME           the file's name as UTF-8 (its extension selects the format)
//     MAX_PIXELS     a picture with more pixels is refused before it is decoded
//     MAX_FILE_BYTES more input than this is refused
//     ADDRESS_SPACE  the decoder's address-space limit in bytes (0: none)
//     CPU_SECONDS    the decoder's processor-time limit
//
// The loader maps the memory file read-only and hands the mapping to the
// raster, whose SetBits makes the one copy of the pixels in the loader.
// Nothing of a Reply is trusted: the loader checks every field and the memory
// file's size, and a decoder that dies, hangs or answers anything else is a
// failed load.
#pragma once

#include <cstdint>

namespace Orvo::Graphics::DecodeProtocol {

constexpr int PictureDescriptor = 0;
constexpr int ReplyDescriptor = 1;
constexpr int PixelDescriptor = 3;

constexpr std::uint32_t ReplyMagic = 0x43454448;  // "HDEC" in memory order
constexpr std::uint32_t Version = 1;

// Where the decoding stopped. The numbers of the load's own steps are the step
// numbers of the load (see Image.cpp), so each maps to that step's message.
enum class Stage : std::int32_t {
    Decoded = 0,        // the pixels are in the memory file
    NotLoaded = 4,      // unknown format, content not of the named format, or no bitmap
    NotConverted = 6,   // no 32-bit copy
    NoWidth = 7,        // width 0
    NoHeight = 8,       // height 0
    NoDepth = 9,        // bit depth 0
    NoPixels = 10,      // no pixel memory; errorNumber holds errno
    TooLarge = 20,      // width x height above MAX_PIXELS; width, height set, nothing decoded
    FileTooLarge = 21,  // more input than MAX_FILE_BYTES
    Unreadable = 22,    // reading the input failed; errorNumber holds errno
    BadArguments = 23,  // the decoder was started wrongly
};

// The one record on the reply pipe, in the machine's own byte order (both
// ends are the same build on the same machine).
struct Reply {
    std::uint32_t magic = ReplyMagic;
    std::uint32_t version = Version;
    Stage stage = Stage::NotLoaded;
    std::int32_t format = -1;      // the image library's format identifier from the name
    std::uint32_t width = 0;       // pixels per row
    std::uint32_t height = 0;      // rows
    std::uint32_t bitDepth = 0;    // bits per pixel of the file before the conversion
    std::int32_t errorNumber = 0;  // errno for NoPixels and Unreadable
};

static_assert(sizeof(Reply) == 32);

}  // namespace Orvo::Graphics::DecodeProtocol

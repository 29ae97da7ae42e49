// The protocol between the image loader and its decoding process
// (halvora-decode). Shared by both sides; no library beyond the C++ standard.
//
// The loader opens and checks the picture file itself and starts the decoder
// with posix_spawn:
//
//   fd 0  the picture file, opened read-only by the loader: the decoder maps
//         it (or reads it with pread) in place and makes no copy; the loader
//         refuses the load when the file changed before the decoder ended,
//         and a file cut short under the mapping is answered Unreadable (EIO)
//   fd 1  a pipe: the decoder writes at most one Reply with stage Declared
//         (the picture's size, as soon as its header is read) and then
//         exactly one final Reply, and exits. Before the final Reply, before
//         or after Declared, it may write any number of Replies with stage
//         Progress: how far it is, for the caller's progress bar
//   fd 2  /dev/null (the decoding libraries chatter on standard error), or
//         the file named by the environment variable HALVORA_DECODER_LOG
//   fd 3  an empty memory file (memfd): on success the decoder sizes it to
//         width * height * 4 bytes and writes the 32-bit pixels into it, top
//         row first, each pixel blue, green, red, alpha, no row padding
//
//   argv: halvora-decode NAME MAX_PIXELS MAX_FILE_BYTES ADDRESS_SPACE CPU_SECONDS
//         BASE_SECONDS NANOSECONDS_PER_PIXEL
//     NAME           the file's name as UTF-8 (its extension selects the format)
//     MAX_PIXELS     a picture with more pixels is refused before it is decoded
//     MAX_FILE_BYTES more input than this is refused
//     ADDRESS_SPACE  the decoder's address-space limit in bytes (0: none)
//     CPU_SECONDS    the decoder's processor-time limit: the wall-clock
//                    deadline of the largest picture admitted
//     BASE_SECONDS, NANOSECONDS_PER_PIXEL  the loader's deadline rule (base
//                    plus an allowance per declared pixel), for information
//
// The decoder confines itself (limits, no new privileges, a system-call
// filter) before the image library sees a byte, and refuses to decode when
// any step fails (stage NotConfined). For the tests, the environment variable
// HALVORA_DECODER_BREAK_CONFINEMENT=limits|privileges|filter makes that step
// fail as if the kernel had refused it: it can only make the decoder refuse.
//
// Streamed mode (a ninth argument, "stream"), for a caller that takes the
// picture a row at a time and never holds it whole:
//
//   fd 0  the picture file itself, opened read-only by the loader: the
//         decoder reads it in place (pread), never whole
//   fd 3  a pipe: the rows, width * 4 bytes each, top row first, in the
//         pixel order above; the pipe's size bounds what is in flight
//
// The decoder confines itself before it reads a byte. It answers
// NotStreamable, before announcing any size, for a file it cannot read row
// by row (another format or variant, content not of the name's format); the
// loader then decodes that file whole as always. Otherwise it announces the
// size, writes every row and answers Decoded; a file that ends early is
// answered Incomplete, and the rows already sent count for nothing.
// MAX_PIXELS and MAX_FILE_BYTES do not apply: the loader judges the size.
//
// Held mode (a ninth argument, "hold"), for a caller that reserves memory
// for the picture before it is decoded:
//
//   fd 4  a pipe from the loader: after its Declared record the decoder
//         reads one byte from it before it decodes a pixel; the end of the
//         pipe without that byte (the caller gave up) ends the decoder
//
// The loader maps the memory file read-only and hands the mapping to the
// raster, whose SetBits makes the one copy of the pixels in the loader.
// Nothing of a Reply is trusted: the loader checks every field and the memory
// file's size, and a decoder that dies, hangs or answers anything else is a
// failed load.
//
// Contents:
//   PictureDescriptor, ReplyDescriptor, PixelDescriptor, GoDescriptor   the descriptors
//   PixelBytes, ReplyMagic, Version, FormatNameBytes                    sizes and marks
//   Stage, DecodePhase, ConfinementStep, Reply                          the reply record
//   StreamArgument, HoldArgument, NameMayStream                         the modes
#pragma once

#include <cstdint>

namespace Orvo::Loader::DecodeProtocol {

constexpr int PictureDescriptor = 0;
constexpr int ReplyDescriptor = 1;
constexpr int PixelDescriptor = 3;
constexpr int GoDescriptor = 4;  // held mode only
// The bytes of one transferred pixel (blue, green, red, alpha).
constexpr std::uint64_t PixelBytes = 4;

constexpr std::uint32_t ReplyMagic = 0x43454448;  // "HDEC" in memory order
constexpr std::uint32_t Version = 4;

// Where the decoding stopped. The numbers of the load's own steps (4 to 10)
// are the steps of the image's load, each with that step's message.
enum class Stage : std::int32_t {
    Decoded = 0,         // the pixels are in the memory file
    NotLoaded = 4,       // the name names no format the library reads, or no bitmap
    NotConverted = 6,    // no 32-bit copy
    NoWidth = 7,         // width 0
    NoHeight = 8,        // height 0
    NoDepth = 9,         // bit depth 0
    NoPixels = 10,       // no pixel memory; errorNumber holds errno
    TooLarge = 20,       // width x height above MAX_PIXELS; width, height set, nothing decoded
    FileTooLarge = 21,   // more input than MAX_FILE_BYTES
    Unreadable = 22,     // reading the input failed; errorNumber holds errno
    BadArguments = 23,   // the decoder was started wrongly
    Declared = 24,       // not final: the header's width and height, decoding goes on
    Incomplete = 25,     // the file holds less pixel data than its header declares
    Damaged = 26,        // the library refused the data with a message of its own
    NotAPicture = 27,    // the content is of no format the library knows
    OtherFormat = 28,    // the content is another format than the name's; contentName set
    OutOfMemory = 29,    // an allocation failed under the address-space limit
    NotConfined = 30,    // a confinement step failed; detail holds which (ConfinementStep)
    Unsupported = 31,    // a format whose completeness cannot be checked: never decoded
    NotStreamable = 32,  // streamed mode: this file is not one to read row by row; nothing sent
    Progress = 33,       // not final: detail names the DecodePhase, done of total its units
};

// What a Progress reply measures. The phases come in this order, each once
// at most; within one, done never decreases.
enum class DecodePhase : std::int32_t {
    Reading = 1,      // bytes of the file the image library has consumed, of the file's bytes
    HandingOver = 2,  // rows of 32-bit pixels written for the loader, of the picture's rows
};

// The confinement steps, in the order the decoder takes them.
enum class ConfinementStep : std::int32_t {
    None = 0,
    Descriptors = 1,  // closing inherited descriptors, the parent-death signal
    Limits = 2,       // address space, processor time, core files
    Privileges = 3,   // no new privileges
    Filter = 4,       // the system-call filter
};

constexpr int FormatNameBytes = 16;

// The record on the reply pipe, in the machine's own byte order (both ends
// are the same build on the same machine).
struct Reply {
    std::uint32_t magic = ReplyMagic;
    std::uint32_t version = Version;
    Stage stage = Stage::NotLoaded;
    std::int32_t format = -1;      // the image library's format identifier from the name
    std::uint32_t width = 0;       // pixels per row
    std::uint32_t height = 0;      // rows
    std::uint32_t bitDepth = 0;    // bits per pixel of the file before the conversion
    std::int32_t errorNumber = 0;  // errno for NoPixels and Unreadable
    std::int32_t detail = 0;       // the ConfinementStep for NotConfined; for TooLarge, the
                                   // megabytes the decoder itself would need, when it says;
                                   // the DecodePhase for Progress
    // Short names of the format the name gives and of the one the content has
    // (OtherFormat), NUL-terminated ASCII.
    char formatName[FormatNameBytes] = {};
    char contentName[FormatNameBytes] = {};
    // Frames (GIF, APNG), directories (TIFF) or entries (ICO) in the file,
    // of which the first is decoded; 0 when not counted.
    std::uint32_t frames = 0;
    // Progress: units of the phase done, of its total (total > 0, done <= total).
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

static_assert(sizeof(Reply) == 88);

// The argument that asks for streamed mode.
constexpr const char* StreamArgument = "stream";
// The argument that asks for held mode.
constexpr const char* HoldArgument = "hold";

// Whether a file of this name may be streamed (its extension, any case):
// BMP, binary PBM, PGM and PPM, PNG, TIFF, TGA. The decoder decides from the
// content.
inline bool NameMayStream(const char* name) {
    const char* dot = nullptr;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '.') {
            dot = c;
        } else if (*c == '/') {
            dot = nullptr;
        }
    }
    if (dot == nullptr) {
        return false;
    }
    char extension[5] = {};
    int length = 0;
    for (const char* c = dot + 1; *c != '\0'; ++c) {
        if (length == 4) {
            return false;
        }
        extension[length++] = static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    const char* const names[] = {"bmp", "pbm", "pgm", "ppm", "png", "tif", "tiff", "tga"};
    for (const char* known : names) {
        int same = 0;
        while (same < length && known[same] == extension[same]) {
            ++same;
        }
        if (same == length && known[same] == '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace Orvo::Loader::DecodeProtocol

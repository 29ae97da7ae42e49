// Orvo::Loader::LoadOutcome: how one load of a picture file ended, as a type.
//
// Every way a load can end has its own ending; the facts its message needs
// (sizes, a signal, the two formats...) travel with it, and Text() is the one
// place that turns an outcome into the words the user reads.
//
// Contents:
//   LoadEnding    every way a load can end
//   LoadOutcome   an ending with its facts, and its text
#pragma once

#include <cstdint>
#include <string>

namespace Orvo::Loader {

enum class LoadEnding {
    Loaded,
    // The load's own steps, each with its own message.
    NoFileName,
    NotFound,
    NotLoaded,  // the name gives no format the library reads; a folder, a FIFO
    NotConverted,
    NoWidth,
    NoHeight,
    NoDepth,
    NoPixels,  // errorNumber
    // "Resim dosyası yüklenemedi!" and a reason.
    EmptyFile,
    Unreadable,        // errorNumber
    FileTooLarge,      // bytes, limitBytes
    ChangedWhileRead,  // the file changed size or time while it was read
    NotAPicture,       // found from the first bytes, or by the decoder
    OtherFormat,       // contentFormat, nameFormat
    Incomplete,        // less pixel data than the header declares
    Damaged,           // the library could not read the data
    Unsupported,       // a format (or form of one) whose completeness cannot be checked
    TooLarge,          // width, height, bytes (needed), limitBytes
    OutOfMemory,       // an allocation failed (in the decoder, or reading the file)
    DecoderMissing,
    DecoderNotStarted,   // errorNumber
    DecoderCrashed,      // signal
    DecoderBlockedCall,  // the system-call filter stopped the decoder: our own defect
    DecoderOutOfCpu,
    DecoderTimedOut,  // seconds
    DecoderGarbage,
    NotConfined,  // confinementStep
    NotStreamed,  // a row-by-row load asked of a file that must be decoded whole
};

class LoadOutcome {
public:
    LoadOutcome() = default;
    explicit LoadOutcome(LoadEnding how) : ending(how) {}

    bool IsLoaded() const { return ending == LoadEnding::Loaded; }
    // The text of the error box for a failed load (empty for Loaded).
    std::u16string Text() const;

    LoadEnding ending = LoadEnding::Loaded;
    int errorNumber = 0;
    int signal = 0;
    int confinementStep = 0;  // DecodeProtocol::ConfinementStep
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t bytes = 0;
    std::uint64_t limitBytes = 0;
    std::uint64_t seconds = 0;
    // TooLarge: the caller's limit of pixels when that is what the picture
    // exceeds (0: the memory is). TooLarge and FileTooLarge: whether to say
    // that the count tool counts it (the viewer's message).
    std::uint64_t pixelLimit = 0;
    bool countToolHint = false;
    std::string nameFormat;  // short ASCII names, e.g. "PNG"
    std::string contentFormat;
};

}  // namespace Orvo::Loader

/*
 * Turns the ending of a load, with the facts stored beside it, into the words the user reads.
 * Text() answers the load's own steps with a complete sentence of their own and hands the other
 * endings to Reason(), whose words follow the general sentence and a separator. Which facts are
 * read depends on the ending alone, so whoever sets an ending must also fill in its fields: one
 * left at zero is printed as 0. A new ending needs a case in one of the two switches, or its text
 * is the general sentence with an empty reason.
 */
#include "loader/LoadOutcome.h"

#include "error/SystemReason.h"
#include "error/TextConversion.h"
#include "loader/DecodeProtocol.h"
#include "loader/LoadTexts.h"

namespace Orvo::Loader {

namespace {

constexpr std::uint64_t Megabyte = 1024 * 1024;

// Megabytes rounded up, for any number of bytes (no overflow near the top).
std::uint64_t MegabytesUp(std::uint64_t bytes) {
    // The remainder decides the extra one, where adding Megabyte - 1 before the division could
    // wrap: 0 gives 0, 1048576 gives 1 and 1048577 gives 2.
    return bytes / Megabyte + (bytes % Megabyte != 0 ? 1 : 0);
}

std::u16string Number(std::uint64_t value) {
    return Error::FromUtf8(std::to_string(value));
}

std::u16string SystemText(int code) {
    return Error::SystemReasonText(code);
}

// The views may point into temporaries such as the result of Number(): these live until the
// calling expression ends, and by then their characters are copied into the returned string. An
// empty part adds nothing, which is how an unwanted hint is left out.
std::u16string Join(std::initializer_list<std::u16string_view> parts) {
    std::u16string text;
    for (std::u16string_view part : parts) {
        text += part;
    }
    return text;
}

std::u16string_view StepName(int step) {
    using Step = DecodeProtocol::ConfinementStep;
    // The default takes the filter step and also any number that matches none of the three cases,
    // so a name is always returned.
    switch (static_cast<Step>(step)) {
        case Step::Descriptors:
            return LoadTexts::StepDescriptors;
        case Step::Limits:
            return LoadTexts::StepLimits;
        case Step::Privileges:
            return LoadTexts::StepPrivileges;
        default:
            return LoadTexts::StepFilter;
    }
}

// The reason after "Resim dosyası yüklenemedi!"; empty for the endings that
// have a message of their own.
std::u16string Reason(const LoadOutcome& o) {
    using namespace LoadTexts;
    switch (o.ending) {
        case LoadEnding::EmptyFile:
            return std::u16string(EmptyFile);
        case LoadEnding::Unreadable:
            return Join({Unreadable, SystemText(o.errorNumber)});
        case LoadEnding::FileTooLarge:
            // The size is rounded up and the limit down, so that a refused file never reads as
            // equal to its limit: with a limit of 1073741824 bytes, a file one byte larger is
            // shown as 1025 MB against 1024 MB.
            return Join({FileTooLarge1, Number(MegabytesUp(o.bytes)), FileTooLarge2,
                         Number(o.limitBytes / Megabyte), FileTooLarge3,
                         o.countToolHint ? CountToolHint : std::u16string_view()});
        case LoadEnding::ChangedWhileRead:
            return std::u16string(ChangedWhileRead);
        case LoadEnding::NotAPicture:
            return std::u16string(NotAPicture);
        case LoadEnding::OtherFormat:
            return Join({OtherFormat1, Error::FromUtf8(o.contentFormat), OtherFormat2,
                         Error::FromUtf8(o.nameFormat), OtherFormat3});
        case LoadEnding::Incomplete:
            return std::u16string(Incomplete);
        case LoadEnding::Damaged:
            return std::u16string(Damaged);
        case LoadEnding::Unsupported:
            return std::u16string(Unsupported);
        case LoadEnding::TooLarge: {
            const std::u16string hint(o.countToolHint ? CountToolHint : std::u16string_view());
            // A limit other than 0 means the picture exceeded the caller's pixel count and not the
            // memory, so the text names that count and leaves limitBytes out.
            if (o.pixelLimit != 0) {
                return Join({TooLarge1, Number(o.width), TooLarge2, Number(o.height), TooLarge3,
                             Number(MegabytesUp(o.bytes)), PixelLimit1, Number(o.pixelLimit),
                             PixelLimit2, hint});
            }
            // Rounded as for FileTooLarge: a need of 2097153 bytes against a limit of 2097152
            // reads as 3 MB against 2 MB.
            return Join({TooLarge1, Number(o.width), TooLarge2, Number(o.height), TooLarge3,
                         Number(MegabytesUp(o.bytes)), TooLarge4, Number(o.limitBytes / Megabyte),
                         TooLarge5, hint});
        }
        case LoadEnding::OutOfMemory:
            return std::u16string(OutOfMemory);
        case LoadEnding::DecoderMissing:
            return std::u16string(DecoderMissing);
        case LoadEnding::DecoderNotStarted:
            return Join({DecoderNotStarted, SystemText(o.errorNumber)});
        case LoadEnding::DecoderCrashed:
            // The signal must not be negative here, since the cast would turn it into a huge
            // number.
            return Join(
                {DecoderCrashed1, Number(static_cast<std::uint64_t>(o.signal)), DecoderCrashed2});
        case LoadEnding::DecoderBlockedCall:
            return std::u16string(DecoderBlockedCall);
        case LoadEnding::DecoderOutOfCpu:
            return std::u16string(DecoderOutOfCpu);
        case LoadEnding::DecoderTimedOut:
            return Join({DecoderTimedOut1, Number(o.seconds), DecoderTimedOut2});
        case LoadEnding::DecoderGarbage:
            return std::u16string(DecoderGarbage);
        case LoadEnding::NotConfined:
            return Join({NotConfined1, StepName(o.confinementStep), NotConfined2});
        // Reached by the endings Text() words itself, were they passed in, and by NotStreamed,
        // which PictureLoad::LoadRows returns to its caller without asking for a text.
        default:
            return {};
    }
}

}  // namespace

std::u16string LoadOutcome::Text() const {
    switch (ending) {
        case LoadEnding::Loaded:
            return {};
        case LoadEnding::NoFileName:
            return std::u16string(LoadTexts::NoFileName);
        case LoadEnding::NotFound:
            return std::u16string(LoadTexts::NotFound);
        case LoadEnding::NotLoaded:
            return std::u16string(LoadTexts::NotLoaded);
        case LoadEnding::NotConverted:
            return std::u16string(LoadTexts::NotConverted);
        case LoadEnding::NoWidth:
            return std::u16string(LoadTexts::NoWidth);
        case LoadEnding::NoHeight:
            return std::u16string(LoadTexts::NoHeight);
        case LoadEnding::NoDepth:
            return std::u16string(LoadTexts::NoDepth);
        // This sentence already ends in a colon and a blank line, so the system's text follows it
        // without ReasonSeparator.
        case LoadEnding::NoPixels:
            return Join({LoadTexts::NoPixels, SystemText(errorNumber)});
        default:
            // EmptyFile, for example, gives the NotLoaded sentence, a blank line and "Dosya boş.",
            // while the ending NotLoaded gives that sentence alone.
            return Join({LoadTexts::NotLoaded, LoadTexts::ReasonSeparator, Reason(*this)});
    }
}

}  // namespace Orvo::Loader

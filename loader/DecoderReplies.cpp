// The decoder's answers read and believed only within their bounds.
#include "loader/DecoderReplies.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "loader/LoadLimits.h"

namespace Orvo::Loader::DecoderReplies {

namespace Protocol = DecodeProtocol;
using DecoderProcess::Megabyte;
using Protocol::Stage;

LoadOutcome TooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    LoadOutcome outcome(LoadEnding::TooLarge);
    outcome.width = width;
    outcome.height = height;
    // Both products stop at the largest 64-bit value. A plain product of 2^40 by 2^30 would wrap
    // to 0 and report a huge picture as needing nothing.
    outcome.bytes = DecoderProcess::SaturatingMultiply(
        DecoderProcess::SaturatingMultiply(width, height), LoadLimits::GetBytesPerPixel());
    outcome.limitBytes = limit;
    // Beyond the caller's own limit of pixels, that limit is the reason.
    const std::uint64_t pixelLimit = LoadLimits::GetPixelLimit();
    // Zero means no pixel limit, and the test is strict: with a limit of 1000000, a 1000 x 1000
    // picture leaves outcome.pixelLimit alone while 1000 x 1001 sets it.
    if (pixelLimit != 0 && DecoderProcess::SaturatingMultiply(width, height) > pixelLimit) {
        outcome.pixelLimit = pixelLimit;
    }
    outcome.countToolHint = LoadLimits::GetCountToolHint();
    return outcome;
}

// The walk ends at the first zero byte or at the end of the array, so a name without a terminator
// is not read past its end. Other characters are dropped, not replaced: "P N/G" becomes "PNG", and
// a name with nothing left becomes "?".
std::string FormatName(const char (&name)[Protocol::FormatNameBytes]) {
    std::string text;
    for (char c : name) {
        if (c == '\0') {
            break;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-') {
            text += c;
        }
    }
    return text.empty() ? std::string("?") : text;
}

bool ReadReplies(int replyFd, ReplyRecords& replies) {
    std::array<std::uint8_t, 16 * sizeof(Protocol::Reply)> buffer;
    const ssize_t n = read(replyFd, buffer.data(), buffer.size());
    if (n < 0) {
        // An interrupted read or a pipe with nothing in it yet is no failure, so the caller may
        // come back for more.
        return errno == EINTR || errno == EAGAIN;
    }
    // Zero bytes means the writing side is closed. False looks the same for end, error and
    // garbage; ReplyRecords::GetFinal then tells whether a sound final record arrived.
    if (n == 0) {
        return false;
    }
    return replies.Take(buffer.data(), static_cast<std::size_t>(n));
}

LoadOutcome ReplyOutcome(const Protocol::Reply& reply, const DecoderProcess::DecodeLimits& limits) {
    switch (reply.stage) {
        case Stage::NotLoaded:
        case Stage::BadArguments:
            return LoadOutcome(LoadEnding::NotLoaded);
        case Stage::NotConverted:
            return LoadOutcome(LoadEnding::NotConverted);
        case Stage::NoWidth:
            return LoadOutcome(LoadEnding::NoWidth);
        case Stage::NoHeight:
            return LoadOutcome(LoadEnding::NoHeight);
        case Stage::NoDepth:
            return LoadOutcome(LoadEnding::NoDepth);
        case Stage::NoPixels:
            return Ended(LoadEnding::NoPixels, reply.errorNumber);
        case Stage::TooLarge: {
            // The decoder's own need, when it is what stopped the picture.
            LoadOutcome outcome = TooLarge(reply.width, reply.height, limits.memoryLimit);
            // The detail counts megabytes here and can only raise the figure. With 8 bytes per
            // pixel, 1000 x 1000 gives 8000000 bytes, and a detail of 100 lifts that to 104857600.
            // A negative detail must not reach the cast, which would make it enormous.
            if (reply.detail > 0) {
                outcome.bytes =
                    std::max(outcome.bytes, static_cast<std::uint64_t>(reply.detail) * Megabyte);
            }
            return outcome;
        }
        case Stage::FileTooLarge: {
            LoadOutcome outcome(LoadEnding::FileTooLarge);
            // Both figures come from the client's side, not from the reply.
            outcome.bytes = limits.fileBytes;
            outcome.limitBytes = LoadLimits::MaxFileBytes;
            return outcome;
        }
        case Stage::Unreadable:
            return Ended(LoadEnding::Unreadable, reply.errorNumber);
        case Stage::Incomplete:
            return LoadOutcome(LoadEnding::Incomplete);
        case Stage::Damaged:
            return LoadOutcome(LoadEnding::Damaged);
        case Stage::Unsupported:
            return LoadOutcome(LoadEnding::Unsupported);
        case Stage::NotAPicture:
            return LoadOutcome(LoadEnding::NotAPicture);
        case Stage::OtherFormat: {
            LoadOutcome outcome(LoadEnding::OtherFormat);
            outcome.nameFormat = FormatName(reply.formatName);
            outcome.contentFormat = FormatName(reply.contentName);
            return outcome;
        }
        case Stage::OutOfMemory:
            return LoadOutcome(LoadEnding::OutOfMemory);
        case Stage::NotConfined: {
            LoadOutcome outcome(LoadEnding::NotConfined);
            outcome.confinementStep = reply.detail;
            return outcome;
        }
        case Stage::Decoded:
            return LoadOutcome(LoadEnding::Loaded);
        // A stage without an ending of its own lands here, Progress and Declared included.
        default:
            return LoadOutcome(LoadEnding::DecoderGarbage);
    }
}

}  // namespace Orvo::Loader::DecoderReplies

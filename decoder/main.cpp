// halvora-decode: decodes one picture for the image loader, in a process of
// its own, under limits. The protocol (descriptors, arguments, the reply) is
// described in loader/DecodeProtocol.h.
//
// The process trusts nothing it reads: it closes what it inherited, limits its
// memory and processor time, maps the picture file, forbids itself new
// privileges and confines its system calls, and only then lets the image
// library see the bytes. When any of these steps fails it decodes nothing and
// says which step failed. Whatever happens in the library, the worst outcome
// is this process dying, which the loader reports as a failed load.
#include <FreeImage.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "decoder/MappedPicture.h"
#include "decoder/PictureDecoder.h"
#include "decoder/Sandbox.h"
#include "decoder/StreamedReader.h"
#include "loader/DecodeProtocol.h"

namespace {

using Orvo::Decoder::MappedPicture;
using Orvo::Decoder::PictureDecoder;
using Orvo::Decoder::Sandbox;
namespace Protocol = Orvo::Loader::DecodeProtocol;
using Protocol::ConfinementStep;

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Ends the process with one reply on the reply pipe. _exit: no destructors,
// no exit handlers, nothing more to run after the answer.
void Send(const Protocol::Reply& reply) {
    const auto* bytes = reinterpret_cast<const char*>(&reply);
    std::size_t written = 0;
    while (written < sizeof reply) {
        const ssize_t n = write(Protocol::ReplyDescriptor, bytes + written, sizeof reply - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            _exit(3);
        }
        written += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void Answer(const Protocol::Reply& reply) {
    Send(reply);
    _exit(0);
}

[[noreturn]] void AnswerStage(Protocol::Stage stage, int errorNumber = 0) {
    Protocol::Reply reply;
    reply.stage = stage;
    reply.errorNumber = errorNumber;
    Answer(reply);
}

// Sends the decoding's progress, a few hundred records at most per phase:
// one each time a phase has gone another 1/256 of its way, and its end.
class ProgressSender {
public:
    void operator()(Protocol::DecodePhase phase, std::uint64_t done, std::uint64_t total) {
        if (total == 0 || done > total) {
            return;
        }
        const std::uint64_t step = done == total ? Steps : done * Steps / total;
        if (phase == lastPhase && step <= lastStep) {
            return;
        }
        lastPhase = phase;
        lastStep = step;
        Protocol::Reply reply;
        reply.stage = Protocol::Stage::Progress;
        reply.detail = static_cast<std::int32_t>(phase);
        reply.done = done;
        reply.total = total;
        Send(reply);
    }

private:
    static constexpr std::uint64_t Steps = 256;
    Protocol::DecodePhase lastPhase{};
    std::uint64_t lastStep = 0;
};

// Refuses to go on when a confinement step failed. The tests name a step in
// HALVORA_DECODER_BREAK_CONFINEMENT to see it fail; that can only stop the
// decoder, never loosen it.
void Require(bool done, ConfinementStep step, const char* name) {
    const char* broken = std::getenv("HALVORA_DECODER_BREAK_CONFINEMENT");
    if (!done || (broken != nullptr && std::strcmp(broken, name) == 0)) {
        Protocol::Reply reply;
        reply.stage = Protocol::Stage::NotConfined;
        reply.detail = static_cast<std::int32_t>(step);
        Answer(reply);
    }
}

// The picture's bytes: the file the loader handed over, mapped in place
// (MappedPicture), at most maxBytes of it. A file cut short or unreadable
// under the mapping is answered Unreadable (EIO), not a crash.
void MapPicture(MappedPicture& picture, std::uint64_t maxBytes) {
    Protocol::Reply lost;
    lost.stage = Protocol::Stage::Unreadable;
    lost.errorNumber = EIO;
    if (!MappedPicture::GuardLostPages(Protocol::ReplyDescriptor, &lost, sizeof lost)) {
        AnswerStage(Protocol::Stage::Unreadable, errno);
    }
    switch (picture.Open(Protocol::PictureDescriptor, maxBytes)) {
        case MappedPicture::Got::Whole:
            return;
        case MappedPicture::Got::TooLarge:
            AnswerStage(Protocol::Stage::FileTooLarge);
        case MappedPicture::Got::Failed:
            AnswerStage(Protocol::Stage::Unreadable, picture.GetError());
        case MappedPicture::Got::Empty:
        case MappedPicture::Got::NotAFile:
            AnswerStage(Protocol::Stage::NotLoaded);
    }
    AnswerStage(Protocol::Stage::NotLoaded);
}

// The pixel writer: the memory file of descriptor 3, sized once, then filled
// with pwrite (the kernel copies into the file's pages; no page faults here).
bool WritePixels(const std::uint8_t* source, std::size_t bytes, std::size_t offset) {
    if (source == nullptr) {
        return ftruncate(Protocol::PixelDescriptor, static_cast<off_t>(bytes)) == 0;
    }
    while (bytes > 0) {
        const ssize_t n =
            pwrite(Protocol::PixelDescriptor, source, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        source += n;
        offset += static_cast<std::size_t>(n);
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes one whole row to the row pipe of streamed mode.
bool WriteRow(const std::uint8_t* row, std::size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = write(Protocol::PixelDescriptor, row, bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        row += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

// Held mode: one byte from the loader before decoding; the pipe's end
// without it means the loader gave up.
void AwaitGo() {
    std::uint8_t go = 0;
    for (;;) {
        const ssize_t n = read(Protocol::GoDescriptor, &go, 1);
        if (n == 1) {
            close(Protocol::GoDescriptor);
            return;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        std::_Exit(1);
    }
}

// Streamed mode: confined before the first byte of the file is read, which
// is then read in place, a row at a time.
[[noreturn]] void Stream(const char* name) {
    Require(Sandbox::ForbidNewPrivileges(), ConfinementStep::Privileges, "privileges");
    Require(Sandbox::ConfineSystemCalls(), ConfinementStep::Filter, "filter");
    std::size_t rowBytes = 0;
    auto announce = [&rowBytes](std::uint32_t width, std::uint32_t height) {
        rowBytes = std::size_t{width} * Protocol::PixelBytes;
        Protocol::Reply declared;
        declared.stage = Protocol::Stage::Declared;
        declared.width = width;
        declared.height = height;
        Send(declared);
    };
    Answer(Orvo::Decoder::StreamedReader::Read(
        name, Protocol::PictureDescriptor, announce,
        [&rowBytes](const std::uint8_t* row) { return WriteRow(row, rowBytes); }));
}

}  // namespace

// Under the sanitizers (test builds), a finding ends the decoder with a signal,
// which the loader reports as a crash, rather than with an exit status.
extern "C" const char* __asan_default_options() {
    return "abort_on_error=1";
}
extern "C" const char* __ubsan_default_options() {
    return "abort_on_error=1";
}

int main(int argc, char** argv) {
    const bool held = argc == 10 && std::strcmp(argv[9], Protocol::HoldArgument) == 0;
    Require(Sandbox::CloseInheritedDescriptors(held ? Protocol::GoDescriptor + 1
                                                    : Protocol::GoDescriptor),
            ConfinementStep::Descriptors, "descriptors");
    std::uint64_t maxPixels = 0;
    std::uint64_t maxFileBytes = 0;
    std::uint64_t addressSpace = 0;
    std::uint32_t cpuSeconds = 0;
    // The deadline's base and allowance: checked for form, used by the loader.
    std::uint32_t baseSeconds = 0;
    std::uint64_t nanosecondsPerPixel = 0;
    std::uint64_t memoryLimit = 0;
    const bool streamed = argc == 10 && std::strcmp(argv[9], Protocol::StreamArgument) == 0;
    if ((argc != 9 && !streamed && !held) || !ParseNumber(argv[8], memoryLimit) ||
        !ParseNumber(argv[2], maxPixels) || !ParseNumber(argv[3], maxFileBytes) ||
        !ParseNumber(argv[4], addressSpace) || !ParseNumber(argv[5], cpuSeconds) ||
        !ParseNumber(argv[6], baseSeconds) || !ParseNumber(argv[7], nanosecondsPerPixel)) {
        AnswerStage(Protocol::Stage::BadArguments);
    }
    Require(Sandbox::LimitResources(addressSpace, cpuSeconds), ConfinementStep::Limits, "limits");
    // Best effort: the filter confines the decoder wherever namespaces are
    // refused.
    Sandbox::LeaveSharedNamespaces();
    try {
        if (streamed) {
            Stream(argv[1]);
        }
        FreeImage_Initialise(FALSE);
        MappedPicture picture;
        MapPicture(picture, maxFileBytes);
        Require(Sandbox::ForbidNewPrivileges(), ConfinementStep::Privileges, "privileges");
        Require(Sandbox::ConfineSystemCalls(), ConfinementStep::Filter, "filter");

        // Once the size is known the loader's deadline grows with it. (The
        // processor-time limit stays the one for the largest picture
        // admitted: changing it now would need a call the filter forbids.)
        // Held: nothing is decoded before the loader says go.
        auto announce = [held](std::uint32_t width, std::uint32_t height) {
            Protocol::Reply declared;
            declared.stage = Protocol::Stage::Declared;
            declared.width = width;
            declared.height = height;
            Send(declared);
            if (held) {
                AwaitGo();
            }
        };
        const PictureDecoder decoder(argv[1], maxPixels, memoryLimit);
        ProgressSender progress;
        Answer(decoder.Decode(picture.GetBytes(), WritePixels, announce,
                              [&progress](Protocol::DecodePhase phase, std::uint64_t done,
                                          std::uint64_t total) { progress(phase, done, total); }));
    } catch (const std::bad_alloc&) {
        AnswerStage(Protocol::Stage::OutOfMemory);
    }
}

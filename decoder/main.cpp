// halvora-decode: decodes one picture for the image loader, in a process of
// its own, under limits. The protocol (descriptors, arguments, the reply) is
// described in graphics/DecodeProtocol.h.
//
// The process trusts nothing it reads: it closes what it inherited, limits its
// memory and processor time, reads the picture's bytes, confines its system
// calls, and only then lets the image library see the bytes. Whatever happens
// in the library, the worst outcome is this process dying, which the loader
// reports as a failed load.
#include <FreeImage.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "decoder/PictureDecoder.h"
#include "decoder/Sandbox.h"
#include "graphics/DecodeProtocol.h"

namespace {

using Orvo::Decoder::PictureDecoder;
using Orvo::Decoder::Sandbox;
namespace Protocol = Orvo::Graphics::DecodeProtocol;

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Ends the process with one reply on the reply pipe. _exit: no destructors,
// no exit handlers, nothing more to run after the answer.
[[noreturn]] void Answer(const Protocol::Reply& reply) {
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
    _exit(0);
}

[[noreturn]] void AnswerStage(Protocol::Stage stage, int errorNumber = 0) {
    Protocol::Reply reply;
    reply.stage = stage;
    reply.errorNumber = errorNumber;
    Answer(reply);
}

// Reads the whole picture, at most maxBytes of it. The buffer is sized from
// the file once; a file that grows while it is read is followed.
std::vector<std::uint8_t> ReadPicture(std::uint64_t maxBytes) {
    struct stat status {};
    std::size_t expected = 0;
    if (fstat(Protocol::PictureDescriptor, &status) == 0 && status.st_size > 0 &&
        static_cast<std::uint64_t>(status.st_size) <= maxBytes) {
        expected = static_cast<std::size_t>(status.st_size);
    }
    std::vector<std::uint8_t> bytes(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n =
            read(Protocol::PictureDescriptor, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            AnswerStage(Protocol::Stage::Unreadable, errno);
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
        if (used > maxBytes) {
            AnswerStage(Protocol::Stage::FileTooLarge);
        }
    }
    bytes.resize(used);
    return bytes;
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
    Sandbox::CloseInheritedDescriptors();
    std::uint64_t maxPixels = 0;
    std::uint64_t maxFileBytes = 0;
    std::uint64_t addressSpace = 0;
    std::uint32_t cpuSeconds = 0;
    if (argc != 6 || !ParseNumber(argv[2], maxPixels) || !ParseNumber(argv[3], maxFileBytes) ||
        !ParseNumber(argv[4], addressSpace) || !ParseNumber(argv[5], cpuSeconds)) {
        AnswerStage(Protocol::Stage::BadArguments);
    }
    Sandbox::LimitResources(addressSpace, cpuSeconds);
    FreeImage_Initialise(FALSE);
    std::vector<std::uint8_t> bytes = ReadPicture(maxFileBytes);
    Sandbox::ConfineSystemCalls();

    const PictureDecoder decoder(argv[1], maxPixels);
    Answer(decoder.Decode(std::move(bytes), WritePixels));
}

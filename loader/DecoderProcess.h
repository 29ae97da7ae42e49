// Orvo::Loader::DecoderProcess: the decoding process itself, as its client
// starts and ends it: the limits it runs under, its start with the
// protocol's descriptors and arguments (DecodeProtocol.h), and the handle that
// kills and reaps it when the client lets go of it early. Waiting for it while
// its answers are read is the client's (DecoderClient.cpp); reading the
// answers is DecoderReplies'. Not part of the loader's interface.
//
// Contents:
//   DecoderName, Megabyte                 names and units
//   SaturatingAdd, SaturatingMultiply     byte counts that stop at the largest
//   DecodeLimits, PlanLimits, PlanStreamedLimits   the limits of one decoding
//   DecoderDescriptors, SpawnDecoder      the start
//   Child                                 the running process
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace Orvo::Loader::DecoderProcess {

constexpr std::string_view DecoderName = "halvora-decode";
constexpr std::uint64_t Megabyte = 1024 * 1024;

inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

inline std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

// The limits of one decoding, from the file's size and the memory limit.
struct DecodeLimits {
    std::uint64_t fileBytes = 0;
    std::uint64_t memoryLimit = 0;
    std::uint64_t maxPixels = 0;
    std::uint64_t addressSpace = 0;
    std::int64_t cpuSeconds = 0;
    std::int64_t baseSeconds = 0;
};

// The limits of a whole-picture decoding of a file of fileBytes, whose
// format may take nanosecondsPerPixel.
DecodeLimits PlanLimits(std::uint64_t fileBytes, std::uint64_t nanosecondsPerPixel);
// The limits of a streamed decoding: any size, the rows in flight only.
DecodeLimits PlanStreamedLimits(std::uint64_t fileBytes);

// The descriptors the decoder is given (see DecodeProtocol.h).
struct DecoderDescriptors {
    int picture;
    int reply;
    int pixels;
    int go = -1;  // held mode: the decoder's end of the go channel
};

// Starts the decoder on the picture with the limits (streamed or whole, held
// when descriptors.go is set); answers 0 and its pid, or the error of the
// start.
int SpawnDecoder(const std::string& decoder, const std::string& path, const DecodeLimits& limits,
                 DecoderDescriptors descriptors, pid_t& pid, bool streamed = false);

// A decoder process that is killed and reaped if it is still running when
// the object goes (a cancelled load, an exception).
class Child {
public:
    explicit Child(pid_t started) : pid(started) {}
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int ignored = 0;
            while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t Get() const { return pid; }
    void Reaped() { pid = -1; }

private:
    pid_t pid;
};

}  // namespace Orvo::Loader::DecoderProcess

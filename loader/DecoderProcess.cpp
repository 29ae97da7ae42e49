// The decoding process started under its limits, with its environment.
#include "loader/DecoderProcess.h"

#include <fcntl.h>
#include <spawn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "loader/DecodeProtocol.h"
#include "loader/LoadLimits.h"

extern char** environ;

namespace Orvo::Loader::DecoderProcess {

namespace {

namespace Protocol = DecodeProtocol;

// The decoder's own code and libraries, before any picture.
constexpr std::uint64_t DecoderBaseAddressSpace = 512 * Megabyte;
// What the decoder may hold per pixel while it decodes: the decoded bitmap at
// up to 16 bytes (floating-point colour), the 32-bit copy and the mapped
// transfer.
constexpr std::uint64_t DecoderBytesPerPixel = 32;
// The decoder's address space in streamed mode beyond its base: the rows it
// holds (a few of width * 4 bytes), for rows of up to some 16 million pixels.
constexpr std::uint64_t StreamedRowAddressSpace = 512 * Megabyte;

// The decoder's environment: this program's, with the C library asked to
// back large allocations with huge pages. A fresh process touches every page
// of the decoded picture for the first time; in 2 MB pages that is a few
// hundred page faults instead of tens of thousands (a 16-megapixel picture
// decodes several times faster). Every block the C library hands out is
// filled with one known byte (the perturb tunable): a reader that leaves part
// of its buffers unwritten gives the same answer on every run, never what an
// earlier use of the memory left there.
std::vector<std::string> DecoderEnvironment() {
    constexpr std::string_view Tunables = "GLIBC_TUNABLES=";
    std::string tunables =
        std::string(Tunables) + "glibc.malloc.hugetlb=1:glibc.malloc.perturb=165";
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.substr(0, Tunables.size()) == Tunables) {
            tunables.append(1, ':').append(text.substr(Tunables.size()));
        } else {
            environment.emplace_back(text);
        }
    }
    environment.push_back(tunables);
    return environment;
}

}  // namespace

DecodeLimits PlanLimits(std::uint64_t fileBytes, std::uint64_t nanosecondsPerPixel) {
    DecodeLimits limits;
    limits.fileBytes = fileBytes;
    limits.memoryLimit = LoadLimits::EffectiveMemoryLimit();
    limits.maxPixels = limits.memoryLimit / LoadLimits::GetBytesPerPixel();
    if (const std::uint64_t pixelLimit = LoadLimits::GetPixelLimit(); pixelLimit != 0) {
        limits.maxPixels = std::min(limits.maxPixels, pixelLimit);
    }
    limits.addressSpace = SaturatingAdd(SaturatingAdd(DecoderBaseAddressSpace, 2 * fileBytes),
                                        SaturatingMultiply(limits.maxPixels, DecoderBytesPerPixel));
    // Processor time: the wall-clock deadline of the largest picture admitted,
    // and a second more; the decoder lowers it once it knows the size.
    limits.baseSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(LoadLimits::GetBaseTime()).count() + 1;
    limits.cpuSeconds =
        std::min<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                   LoadLimits::DeadlineFor(limits.maxPixels, nanosecondsPerPixel))
                                       .count() +
                                   1,
                               std::numeric_limits<std::int32_t>::max());
    return limits;
}

DecodeLimits PlanStreamedLimits(std::uint64_t fileBytes) {
    DecodeLimits limits;
    limits.fileBytes = fileBytes;
    limits.memoryLimit = LoadLimits::EffectiveMemoryLimit();
    limits.addressSpace = DecoderBaseAddressSpace + StreamedRowAddressSpace;
    limits.baseSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(LoadLimits::GetBaseTime()).count() + 1;
    // Any size may stream: the wall-clock deadline, which grows with the
    // size announced, is the limit; processor time only stops a runaway.
    limits.cpuSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(LoadLimits::DeadlineFor(~0ull)).count() +
        1;
    return limits;
}

int SpawnDecoder(const std::string& decoder, const std::string& path, const DecodeLimits& limits,
                 DecoderDescriptors descriptors, pid_t& pid, bool streamed) {
    posix_spawn_file_actions_t actions;
    if (const int error = posix_spawn_file_actions_init(&actions); error != 0) {
        return error;
    }
    posix_spawnattr_t attributes;
    if (const int error = posix_spawnattr_init(&attributes); error != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    int error = 0;
    const auto step = [&error](int result) {
        if (error == 0) {
            error = result;
        }
    };
    step(posix_spawn_file_actions_adddup2(&actions, descriptors.picture,
                                          Protocol::PictureDescriptor));
    step(posix_spawn_file_actions_adddup2(&actions, descriptors.reply, Protocol::ReplyDescriptor));
    // The decoding libraries chatter on standard error; a developer may keep
    // what they (and the sanitizers) say in a file of their choice.
    const char* decoderLog = std::getenv("HALVORA_DECODER_LOG");
    if (decoderLog != nullptr && *decoderLog != '\0') {
        step(posix_spawn_file_actions_addopen(&actions, 2, decoderLog,
                                              O_WRONLY | O_CREAT | O_APPEND, 0644));
    } else {
        step(posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0));
    }
    step(posix_spawn_file_actions_adddup2(&actions, descriptors.pixels, Protocol::PixelDescriptor));
    if (descriptors.go >= 0) {
        step(posix_spawn_file_actions_adddup2(&actions, descriptors.go, Protocol::GoDescriptor));
    }
    sigset_t signals;
    sigemptyset(&signals);
    step(posix_spawnattr_setsigmask(&attributes, &signals));
    sigfillset(&signals);
    step(posix_spawnattr_setsigdefault(&attributes, &signals));
    step(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    std::string arguments[] = {decoder,
                               path,
                               std::to_string(limits.maxPixels),
                               std::to_string(LoadLimits::MaxFileBytes),
                               std::to_string(limits.addressSpace),
                               std::to_string(limits.cpuSeconds),
                               std::to_string(limits.baseSeconds),
                               std::to_string(LoadLimits::NanosecondsPerPixelFor(path)),
                               std::to_string(limits.memoryLimit)};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    std::string streamArgument = Protocol::StreamArgument;
    if (streamed) {
        argv.push_back(streamArgument.data());
    }
    std::string holdArgument = Protocol::HoldArgument;
    if (!streamed && descriptors.go >= 0) {
        argv.push_back(holdArgument.data());
    }
    argv.push_back(nullptr);
    const std::vector<std::string> environment = DecoderEnvironment();
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    if (error == 0) {
        error = posix_spawn(&pid, decoder.c_str(), &actions, &attributes, argv.data(), envp.data());
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error;
}

}  // namespace Orvo::Loader::DecoderProcess

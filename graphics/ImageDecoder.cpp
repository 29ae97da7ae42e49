#include "graphics/ImageDecoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "error/TextConversion.h"
#include "error/WorkProgress.h"
#include "graphics/ImageTexts.h"

extern char** environ;

namespace Orvo::Graphics {

namespace {

namespace Protocol = DecodeProtocol;
using Protocol::Stage;

constexpr std::string_view DecoderName = "halvora-decode";
constexpr std::uint64_t Megabyte = 1024 * 1024;
// The decoder's own code and libraries, before any picture.
constexpr std::uint64_t DecoderBaseAddressSpace = 512 * Megabyte;
// What the decoder may hold per pixel while it decodes: the decoded bitmap at
// up to 16 bytes (floating-point colour), a standard-type copy, the 32-bit
// copy and the mapped transfer.
constexpr std::uint64_t DecoderBytesPerPixel = 32;

struct Settings {
    std::uint64_t memoryLimit = 0;
    std::string decoderPath;   // set for tests and tools; wins over the located one
    std::string preparedPath;  // located at program start
    std::chrono::milliseconds timeLimit{10000};
};

Settings& CurrentSettings() {
    static Settings settings;
    return settings;
}

std::u16string Number(std::uint64_t value) {
    return Error::FromUtf8(std::to_string(value));
}

std::u16string SystemText(int code) {
    return Error::FromUtf8(std::strerror(code));
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

std::uint64_t MegabytesRoundedUp(std::uint64_t bytes) {
    return bytes / Megabyte + (bytes % Megabyte != 0);
}

// MemAvailable of /proc/meminfo in bytes; the physical memory when the kernel
// does not say.
std::uint64_t AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") {
            return kilobytes * 1024;
        }
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * pageSize : 0;
}

// A descriptor closed when it leaves scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd; }
    void Reset(int newFd = -1) {
        if (fd >= 0) {
            close(fd);
        }
        fd = newFd;
    }
    // Moves the descriptor above the standard ones, so the decoder's own
    // numbers (0 to 3) never collide with it.
    void LiftAboveProtocol() {
        if (fd >= 0 && fd <= Protocol::PixelDescriptor) {
            Reset(fcntl(fd, F_DUPFD_CLOEXEC, 10));
        }
    }

private:
    int fd;
};

// How the decoding process ended.
struct Ending {
    bool timedOut = false;
    bool cancelled = false;
    int status = 0;
    std::array<std::uint8_t, sizeof(Protocol::Reply) + 1> replyBytes{};
    std::size_t replySize = 0;
};

// Reads the reply until the decoder closes its end, then waits for it to
// exit; kills it when the deadline passes first, or when the calling thread's
// work is cancelled (looked at every CancelPoll).
Ending AwaitDecoder(pid_t pid, int replyFd, std::chrono::steady_clock::time_point deadline) {
    using std::chrono::steady_clock;
    Ending ending;
    Descriptor processFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    auto remaining = [&] {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        return static_cast<int>(std::max<std::int64_t>(0, left.count()));
    };
    constexpr int CancelPoll = 50;
    bool replyClosed = false;
    bool exited = false;
    while (!exited) {
        if (Error::IsWorkCancelled()) {
            ending.cancelled = true;
            kill(pid, SIGKILL);
            break;
        }
        const int left = remaining();
        if (left == 0) {
            ending.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        const int timeout = std::min(left, CancelPoll);
        pollfd watched[2] = {{replyFd, POLLIN, 0}, {processFd.Get(), POLLIN, 0}};
        pollfd* first = replyClosed ? &watched[1] : &watched[0];
        nfds_t count = (replyClosed ? 0 : 1) + (processFd.Get() >= 0 ? 1 : 0);
        // Without a process descriptor the exit is polled for.
        const int wait = processFd.Get() >= 0 ? timeout : std::min(timeout, 5);
        if (count > 0 && poll(first, count, wait) < 0 && errno != EINTR) {
            kill(pid, SIGKILL);
            break;
        }
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        if (!replyClosed && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            std::uint8_t* at = ending.replyBytes.data() + ending.replySize;
            const std::size_t room = ending.replyBytes.size() - ending.replySize;
            const ssize_t n = read(replyFd, at, room > 0 ? room : 0);
            if (n > 0) {
                ending.replySize += static_cast<std::size_t>(n);
            }
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN) || room == 0) {
                replyClosed = true;  // a reply too long is garbage: stop reading
            }
        }
        if (replyClosed || processFd.Get() < 0 || (watched[1].revents & POLLIN) != 0) {
            const pid_t reaped = waitpid(pid, &ending.status, WNOHANG);
            // ECHILD: the program ignores SIGCHLD and the kernel reaped the
            // decoder; its reply alone must then be sound.
            const bool reapedElsewhere = reaped < 0 && errno == ECHILD;
            exited = reaped == pid || reapedElsewhere;
            if (reapedElsewhere) {
                ending.status = 0;
            }
        }
    }
    if (!exited) {
        while (waitpid(pid, &ending.status, 0) < 0 && errno == EINTR) {
        }
    }
    // The decoder is gone, so what is left in the pipe can be read without
    // waiting.
    while (!replyClosed && ending.replySize < ending.replyBytes.size()) {
        const ssize_t n = read(replyFd, ending.replyBytes.data() + ending.replySize,
                               ending.replyBytes.size() - ending.replySize);
        if (n > 0) {
            ending.replySize += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            replyClosed = true;
        }
    }
    return ending;
}

// The decoder's environment: this program's, with the C library asked to
// back large allocations with huge pages. A fresh process touches every page
// of the decoded picture for the first time; in 2 MB pages that is a few
// hundred page faults instead of tens of thousands (a 16-megapixel picture
// decodes several times faster).
std::vector<std::string> DecoderEnvironment() {
    constexpr std::string_view Tunables = "GLIBC_TUNABLES=";
    std::string tunables = std::string(Tunables) + "glibc.malloc.hugetlb=1";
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

DecodedPicture Refused(std::u16string reason) {
    DecodedPicture picture;
    picture.reason = std::move(reason);
    return picture;
}

std::u16string TooLargeReason(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    const std::uint64_t needed =
        SaturatingMultiply(SaturatingMultiply(width, height), ImageDecoder::BytesPerPixel);
    return std::u16string(ImageTexts::TooLarge1) + Number(width) +
           std::u16string(ImageTexts::TooLarge2) + Number(height) +
           std::u16string(ImageTexts::TooLarge3) + Number(MegabytesRoundedUp(needed)) +
           std::u16string(ImageTexts::TooLarge4) + Number(limit / Megabyte) +
           std::u16string(ImageTexts::TooLarge5);
}

}  // namespace

DecodedPicture ImageDecoder::Decode(const std::string& path) {
    // The file is opened here, without blocking (a FIFO would wait for a
    // writer) and only a regular file goes to the decoder.
    Descriptor picture(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (picture.Get() < 0) {
        return Refused(std::u16string(ImageTexts::Unreadable) + SystemText(errno));
    }
    struct stat status {};
    if (fstat(picture.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return DecodedPicture();  // a folder, a FIFO, a device: nothing to decode
    }
    const auto fileBytes = static_cast<std::uint64_t>(status.st_size);
    if (fileBytes > MaxFileBytes) {
        return Refused(std::u16string(ImageTexts::FileTooLarge1) +
                       Number(MegabytesRoundedUp(fileBytes)) +
                       std::u16string(ImageTexts::FileTooLarge2) + Number(MaxFileBytes / Megabyte) +
                       std::u16string(ImageTexts::FileTooLarge3));
    }
    fcntl(picture.Get(), F_SETFL, 0);

    const Settings& settings = CurrentSettings();
    std::string decoder = settings.decoderPath;
    if (decoder.empty()) {
        decoder = settings.preparedPath.empty() ? Locate() : settings.preparedPath;
    }
    if (decoder.empty()) {
        return Refused(std::u16string(ImageTexts::DecoderMissing));
    }
    const std::uint64_t memoryLimit = EffectiveMemoryLimit();
    const std::uint64_t maxPixels = memoryLimit / BytesPerPixel;
    const std::uint64_t addressSpace =
        SaturatingAdd(SaturatingAdd(DecoderBaseAddressSpace, 2 * fileBytes),
                      SaturatingMultiply(maxPixels, DecoderBytesPerPixel));
    const auto limitSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(settings.timeLimit).count() + 1;

    Descriptor pixelFile(memfd_create("halvora-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    int pipeEnds[2];
    if (pixelFile.Get() < 0 || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return Refused(std::u16string(ImageTexts::DecoderNotStarted) + SystemText(errno));
    }
    Descriptor replyRead(pipeEnds[0]);
    Descriptor replyWrite(pipeEnds[1]);
    picture.LiftAboveProtocol();
    pixelFile.LiftAboveProtocol();
    replyRead.LiftAboveProtocol();
    replyWrite.LiftAboveProtocol();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, picture.Get(), Protocol::PictureDescriptor);
    posix_spawn_file_actions_adddup2(&actions, replyWrite.Get(), Protocol::ReplyDescriptor);
    // The decoding libraries chatter on standard error; a developer may keep
    // what they (and the sanitizers) say in a file of their choice.
    const char* decoderLog = std::getenv("HALVORA_DECODER_LOG");
    if (decoderLog != nullptr && *decoderLog != '\0') {
        posix_spawn_file_actions_addopen(&actions, 2, decoderLog, O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, pixelFile.Get(), Protocol::PixelDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string arguments[] = {decoder,
                               path,
                               std::to_string(maxPixels),
                               std::to_string(MaxFileBytes),
                               std::to_string(addressSpace),
                               std::to_string(limitSeconds)};
    char* argv[] = {arguments[0].data(),
                    arguments[1].data(),
                    arguments[2].data(),
                    arguments[3].data(),
                    arguments[4].data(),
                    arguments[5].data(),
                    nullptr};
    const auto deadline = std::chrono::steady_clock::now() + settings.timeLimit;
    pid_t pid = 0;
    const std::vector<std::string> environment = DecoderEnvironment();
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    const int spawnError =
        posix_spawn(&pid, decoder.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        return Refused(std::u16string(ImageTexts::DecoderNotStarted) + SystemText(spawnError));
    }
    // Only the decoder holds the write end now, so its exit ends the reply.
    replyWrite.Reset();
    picture.Reset();

    const Ending ending = AwaitDecoder(pid, replyRead.Get(), deadline);
    if (ending.cancelled) {
        throw Error::WorkCancelled{};  // the decoder is gone; descriptors close on the way
    }
    if (ending.timedOut) {
        return Refused(
            std::u16string(ImageTexts::DecoderTimedOut1) +
            Number(static_cast<std::uint64_t>((settings.timeLimit.count() + 999) / 1000)) +
            std::u16string(ImageTexts::DecoderTimedOut2));
    }
    if (WIFSIGNALED(ending.status)) {
        const int signal = WTERMSIG(ending.status);
        if (signal == SIGXCPU) {
            return Refused(std::u16string(ImageTexts::DecoderOutOfCpu));
        }
        return Refused(std::u16string(ImageTexts::DecoderCrashed1) +
                       Number(static_cast<std::uint64_t>(signal)) +
                       std::u16string(ImageTexts::DecoderCrashed2));
    }
    Protocol::Reply reply;
    if (!WIFEXITED(ending.status) || WEXITSTATUS(ending.status) != 0 ||
        ending.replySize != sizeof reply) {
        return Refused(std::u16string(ImageTexts::DecoderGarbage));
    }
    std::memcpy(&reply, ending.replyBytes.data(), sizeof reply);
    if (reply.magic != Protocol::ReplyMagic || reply.version != Protocol::Version) {
        return Refused(std::u16string(ImageTexts::DecoderGarbage));
    }

    DecodedPicture decoded;
    decoded.stage = reply.stage;
    decoded.format = reply.format;
    decoded.width = reply.width;
    decoded.height = reply.height;
    decoded.bitDepth = reply.bitDepth;
    decoded.errorNumber = reply.errorNumber;
    switch (reply.stage) {
        case Stage::NotLoaded:
        case Stage::NotConverted:
        case Stage::NoWidth:
        case Stage::NoHeight:
        case Stage::NoDepth:
        case Stage::NoPixels:
            return decoded;
        case Stage::TooLarge:
            return Refused(TooLargeReason(reply.width, reply.height, memoryLimit));
        case Stage::FileTooLarge:
            return Refused(
                std::u16string(ImageTexts::FileTooLarge1) + Number(MegabytesRoundedUp(fileBytes)) +
                std::u16string(ImageTexts::FileTooLarge2) + Number(MaxFileBytes / Megabyte) +
                std::u16string(ImageTexts::FileTooLarge3));
        case Stage::Unreadable:
            return Refused(std::u16string(ImageTexts::Unreadable) + SystemText(reply.errorNumber));
        case Stage::Decoded:
            break;
        default:
            return Refused(std::u16string(ImageTexts::DecoderGarbage));
    }

    // A decoded picture: believe its size only within the raster's range and
    // the memory limit, and its pixels only when the memory file holds exactly
    // that many.
    constexpr std::uint32_t largest = std::numeric_limits<std::int32_t>::max();
    if (reply.width == 0 || reply.height == 0 || reply.width > largest || reply.height > largest) {
        return Refused(std::u16string(ImageTexts::DecoderGarbage));
    }
    if (std::uint64_t{reply.width} * reply.height > maxPixels) {
        return Refused(TooLargeReason(reply.width, reply.height, memoryLimit));
    }
    const std::uint64_t pixelBytes = std::uint64_t{reply.width} * reply.height * 4;
    struct stat pixelStatus {};
    if (fstat(pixelFile.Get(), &pixelStatus) != 0 ||
        static_cast<std::uint64_t>(pixelStatus.st_size) != pixelBytes) {
        return Refused(std::u16string(ImageTexts::DecoderGarbage));
    }
    // Nobody may shrink the file under the mapping.
    fcntl(pixelFile.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
    // Populated at once: one call maps every page instead of one fault each.
    void* mapping =
        mmap(nullptr, pixelBytes, PROT_READ, MAP_SHARED | MAP_POPULATE, pixelFile.Get(), 0);
    if (mapping == MAP_FAILED) {
        decoded.stage = Stage::NoPixels;
        decoded.errorNumber = errno;
        return decoded;
    }
    decoded.mapping = mapping;
    decoded.mappingBytes = pixelBytes;
    decoded.pixels = static_cast<const std::uint8_t*>(mapping);
    return decoded;
}

std::string ImageDecoder::Locate() {
    auto runnable = [](const std::string& candidate) {
        return access(candidate.c_str(), X_OK) == 0;
    };
    std::array<char, PATH_MAX> self{};
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length > 0) {
        std::string beside(self.data(), static_cast<std::size_t>(length));
        beside = beside.substr(0, beside.rfind('/') + 1) + std::string(DecoderName);
        if (runnable(beside)) {
            return beside;
        }
    }
#ifdef HALVORA_DECODER_BUILD_PATH
    if (runnable(HALVORA_DECODER_BUILD_PATH)) {
        return HALVORA_DECODER_BUILD_PATH;
    }
#endif
    return {};
}

void ImageDecoder::Prepare() {
    CurrentSettings().preparedPath = Locate();
}

void ImageDecoder::Forget() {
    CurrentSettings().preparedPath.clear();
}

void ImageDecoder::SetMemoryLimit(std::uint64_t bytes) {
    CurrentSettings().memoryLimit = bytes;
}

std::uint64_t ImageDecoder::GetMemoryLimit() {
    return CurrentSettings().memoryLimit;
}

std::uint64_t ImageDecoder::EffectiveMemoryLimit() {
    const std::uint64_t limit = CurrentSettings().memoryLimit;
    return limit != 0 ? limit : AvailableMemory();
}

void ImageDecoder::SetDecoderPath(const std::string& path) {
    CurrentSettings().decoderPath = path;
}

void ImageDecoder::SetTimeLimit(std::chrono::milliseconds limit) {
    CurrentSettings().timeLimit = std::max(limit, std::chrono::milliseconds(1));
}

std::chrono::milliseconds ImageDecoder::GetTimeLimit() {
    return CurrentSettings().timeLimit;
}

}  // namespace Orvo::Graphics

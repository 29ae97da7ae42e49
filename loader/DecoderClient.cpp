#include "loader/DecoderClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "error/WorkProgress.h"
#include "loader/DecodeProtocol.h"
#include "loader/LoadLimits.h"
#include "loader/PictureFile.h"

extern char** environ;

namespace Orvo::Loader {

namespace {

namespace Protocol = DecodeProtocol;
using Protocol::Stage;
using Clock = std::chrono::steady_clock;

constexpr std::string_view DecoderName = "halvora-decode";
constexpr std::uint64_t Megabyte = 1024 * 1024;
// The decoder's own code and libraries, before any picture.
constexpr std::uint64_t DecoderBaseAddressSpace = 512 * Megabyte;
// What the decoder may hold per pixel while it decodes: the decoded bitmap at
// up to 16 bytes (floating-point colour), the 32-bit copy and the mapped
// transfer.
constexpr std::uint64_t DecoderBytesPerPixel = 32;
// How often a waiting load looks whether its work was cancelled.
constexpr int CancelPollMilliseconds = 50;

struct Paths {
    std::mutex lock;
    std::string decoderPath;   // set for tests and tools; wins over the located one
    std::string preparedPath;  // located at program start
};

Paths& CurrentPaths() {
    static Paths paths;
    return paths;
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

LoadOutcome Ended(LoadEnding ending, int errorNumber = 0) {
    LoadOutcome outcome(ending);
    outcome.errorNumber = errorNumber;
    return outcome;
}

LoadOutcome TooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    LoadOutcome outcome(LoadEnding::TooLarge);
    outcome.width = width;
    outcome.height = height;
    outcome.bytes =
        SaturatingMultiply(SaturatingMultiply(width, height), LoadLimits::GetBytesPerPixel());
    outcome.limitBytes = limit;
    // Beyond the caller's own limit of pixels, that limit is the reason.
    const std::uint64_t pixelLimit = LoadLimits::GetPixelLimit();
    if (pixelLimit != 0 && SaturatingMultiply(width, height) > pixelLimit) {
        outcome.pixelLimit = pixelLimit;
    }
    outcome.countToolHint = LoadLimits::GetCountToolHint();
    return outcome;
}

// A short format name from the decoder: printable ASCII letters and digits
// only, whatever it sent.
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

// The records of the reply pipe as they come (see DecodeProtocol.h): each
// progress record is handed on at once as the work's Decoding progress, the
// size announcement and the final record are kept. A record out of its
// place, of another version or with impossible values makes the whole reply
// garbage.
class ReplyRecords {
public:
    // The Decoding stage's scale: the library's reading of the file is its
    // first ReadingShare, the hand-over of the rows the rest.
    static constexpr std::uint64_t ProgressUnits = 1000000;
    static constexpr std::uint64_t ReadingShare = 800000;

    // Takes the next bytes read from the pipe; false once the reply is
    // garbage (nothing more need be read).
    bool Take(const std::uint8_t* data, std::size_t size) {
        while (size > 0 && !garbage) {
            const std::size_t part = std::min(size, sizeof(Protocol::Reply) - partialSize);
            std::memcpy(partial.data() + partialSize, data, part);
            partialSize += part;
            data += part;
            size -= part;
            if (partialSize == sizeof(Protocol::Reply)) {
                Protocol::Reply record;
                std::memcpy(&record, partial.data(), sizeof record);
                partialSize = 0;
                Record(record);
            }
        }
        return !garbage;
    }

    // The announced size, if the decoder has announced it.
    bool GetDeclared(Protocol::Reply& record) const {
        if (!declared) {
            return false;
        }
        record = *declared;
        return true;
    }
    // The final record, when the reply as a whole is sound.
    bool GetFinal(Protocol::Reply& record) const {
        if (garbage || !final || partialSize != 0) {
            return false;
        }
        record = *final;
        return true;
    }

private:
    void Record(const Protocol::Reply& record) {
        if (record.magic != Protocol::ReplyMagic || record.version != Protocol::Version || final) {
            garbage = true;
        } else if (record.stage == Stage::Progress) {
            Progress(record);
        } else if (record.stage == Stage::Declared) {
            garbage = declared.has_value();
            declared = record;
        } else {
            final = record;
        }
    }

    void Progress(const Protocol::Reply& record) {
        if (record.total == 0 || record.done > record.total) {
            garbage = true;
            return;
        }
        const double part = static_cast<double>(record.done) / static_cast<double>(record.total);
        std::uint64_t units = 0;
        switch (static_cast<Protocol::DecodePhase>(record.detail)) {
            case Protocol::DecodePhase::Reading:
                units = static_cast<std::uint64_t>(part * ReadingShare);
                break;
            case Protocol::DecodePhase::HandingOver:
                units = ReadingShare +
                        static_cast<std::uint64_t>(part * (ProgressUnits - ReadingShare));
                break;
            default:
                garbage = true;
                return;
        }
        Error::ReportWork(Error::WorkStage::Decoding, units, ProgressUnits);
    }

    std::array<std::uint8_t, sizeof(Protocol::Reply)> partial{};
    std::size_t partialSize = 0;
    std::optional<Protocol::Reply> declared;
    std::optional<Protocol::Reply> final;
    bool garbage = false;
};

// How the decoding process ended.
struct DecoderEnding {
    bool timedOut = false;
    std::chrono::milliseconds allowed{0};
    int status = 0;
    ReplyRecords replies;
};

// The pixels of the size the decoder announced before decoding, if it has.
bool ReadDeclared(const DecoderEnding& ending, std::uint64_t& pixels) {
    Protocol::Reply first;
    if (!ending.replies.GetDeclared(first)) {
        return false;
    }
    pixels = std::uint64_t{first.width} * first.height;
    return true;
}

// Reads what the reply pipe holds now into the replies; false at its end, on
// an error, or once the reply is garbage (a decoder that says anything else
// is not listened to further).
bool ReadReplies(int replyFd, ReplyRecords& replies) {
    std::array<std::uint8_t, 16 * sizeof(Protocol::Reply)> buffer;
    const ssize_t n = read(replyFd, buffer.data(), buffer.size());
    if (n < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (n == 0) {
        return false;
    }
    return replies.Take(buffer.data(), static_cast<std::size_t>(n));
}

// Reads the replies until the decoder closes its end, then waits for it to
// exit; kills it when the deadline passes first. The deadline is the base
// until the decoder announces the picture's size, then grows with it. Throws
// WorkCancelled (the Child kills and reaps the decoder) when the work is
// cancelled.
//
// Held (`admission` set, `go` the loader's end of the go channel): once the
// size is announced, the admission is asked for it, then the decoder is told
// to go; the time the admission took is added to the deadline.
DecoderEnding AwaitDecoder(Child& child, int replyFd, Clock::time_point started,
                           std::uint64_t nanosecondsPerPixel,
                           const LoadLimits::Admission* admission = nullptr,
                           Descriptor* go = nullptr) {
    DecoderEnding ending;
    ending.allowed = LoadLimits::GetBaseTime();
    bool extended = false;
    const pid_t pid = child.Get();
    const Descriptor processFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    auto remaining = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started + ending.allowed -
                                                                          Clock::now());
        return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
    };
    bool replyClosed = false;
    bool exited = false;
    while (!exited) {
        if (Error::IsWorkCancelled()) {
            throw Error::WorkCancelled();
        }
        const int timeout = remaining();
        if (timeout == 0) {
            ending.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd watched[2] = {{replyFd, POLLIN, 0}, {processFd.Get(), POLLIN, 0}};
        pollfd* first = replyClosed ? &watched[1] : &watched[0];
        nfds_t count = (replyClosed ? 0 : 1) + (processFd.Get() >= 0 ? 1 : 0);
        // Without a process descriptor the exit is polled for.
        const int wait =
            std::min(processFd.Get() >= 0 ? timeout : std::min(timeout, 5), CancelPollMilliseconds);
        if (count > 0 && poll(first, count, wait) < 0 && errno != EINTR) {
            kill(pid, SIGKILL);
            break;
        }
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        if (!replyClosed && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            replyClosed = !ReadReplies(replyFd, ending.replies);
            std::uint64_t pixels = 0;
            if (!extended && ReadDeclared(ending, pixels)) {
                extended = true;
                ending.allowed = LoadLimits::DeadlineFor(pixels, nanosecondsPerPixel);
                if (admission != nullptr && go != nullptr && go->Get() >= 0) {
                    const Clock::time_point asked = Clock::now();
                    (*admission)(pixels);
                    ending.allowed +=
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
                    // A decoder that died meanwhile has closed its end: no
                    // signal for that, its ending says what happened.
                    const char byte = 'g';
                    (void)send(go->Get(), &byte, 1, MSG_NOSIGNAL);
                    go->Reset();
                }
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
    child.Reaped();
    // The decoder is gone, so what is left in the pipe can be read without
    // waiting.
    while (!replyClosed) {
        replyClosed = !ReadReplies(replyFd, ending.replies);
    }
    return ending;
}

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

std::string ChosenDecoder() {
    Paths& paths = CurrentPaths();
    std::lock_guard<std::mutex> hold(paths.lock);
    if (!paths.decoderPath.empty()) {
        return paths.decoderPath;
    }
    return paths.preparedPath;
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

// The descriptors the decoder is given (see DecodeProtocol.h).
struct DecoderDescriptors {
    int picture;
    int reply;
    int pixels;
    int go = -1;  // held mode: the decoder's end of the go channel
};

// Starts the decoder on the picture with the limits; answers 0 and its pid,
// or the error of the start.
int SpawnDecoder(const std::string& decoder, const std::string& path, const DecodeLimits& limits,
                 DecoderDescriptors descriptors, pid_t& pid, bool streamed = false) {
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

// How the decoding process ended: Loaded with its final reply, or the ending
// of a decoder that overran its deadline, was killed by a signal, failed or
// answered garbage.
LoadOutcome ProcessOutcome(const DecoderEnding& ending, Protocol::Reply& reply) {
    if (ending.timedOut) {
        LoadOutcome outcome(LoadEnding::DecoderTimedOut);
        outcome.seconds = static_cast<std::uint64_t>((ending.allowed.count() + 999) / 1000);
        return outcome;
    }
    if (WIFSIGNALED(ending.status)) {
        const int signal = WTERMSIG(ending.status);
        if (signal == SIGXCPU) {
            return LoadOutcome(LoadEnding::DecoderOutOfCpu);
        }
        if (signal == SIGSYS) {
            return LoadOutcome(LoadEnding::DecoderBlockedCall);
        }
        LoadOutcome outcome(LoadEnding::DecoderCrashed);
        outcome.signal = signal;
        return outcome;
    }
    if (!WIFEXITED(ending.status) || WEXITSTATUS(ending.status) != 0 ||
        !ending.replies.GetFinal(reply)) {
        return LoadOutcome(LoadEnding::DecoderGarbage);
    }
    return LoadOutcome(LoadEnding::Loaded);
}

// The ending the decoder's final reply names; Loaded for decoded pixels.
LoadOutcome ReplyOutcome(const Protocol::Reply& reply, const DecodeLimits& limits) {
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
            if (reply.detail > 0) {
                outcome.bytes =
                    std::max(outcome.bytes, static_cast<std::uint64_t>(reply.detail) * Megabyte);
            }
            return outcome;
        }
        case Stage::FileTooLarge: {
            LoadOutcome outcome(LoadEnding::FileTooLarge);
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
        default:
            return LoadOutcome(LoadEnding::DecoderGarbage);
    }
}

// Maps the decoded pixels read-only (mapping, bytes): the reply's size is
// believed only within the raster's range and the memory limit, and the pixels
// only when the memory file holds exactly that many.
LoadOutcome MapPixels(const Protocol::Reply& reply, const DecodeLimits& limits,
                      const Descriptor& pixelFile, void*& mapping, std::size_t& bytes) {
    constexpr std::uint32_t largest = std::numeric_limits<std::int32_t>::max();
    if (reply.width == 0 || reply.height == 0 || reply.width > largest || reply.height > largest) {
        return LoadOutcome(LoadEnding::DecoderGarbage);
    }
    if (std::uint64_t{reply.width} * reply.height > limits.maxPixels) {
        return TooLarge(reply.width, reply.height, limits.memoryLimit);
    }
    const std::uint64_t pixelBytes =
        std::uint64_t{reply.width} * reply.height * Protocol::PixelBytes;
    struct stat pixelStatus {};
    if (fstat(pixelFile.Get(), &pixelStatus) != 0 ||
        static_cast<std::uint64_t>(pixelStatus.st_size) != pixelBytes) {
        return LoadOutcome(LoadEnding::DecoderGarbage);
    }
    // Nobody may change the file under the mapping: a memory file that cannot
    // be sealed is not trusted.
    if (fcntl(pixelFile.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0) {
        return LoadOutcome(LoadEnding::DecoderGarbage);
    }
    // Populated at once: one call maps every page instead of one fault each.
    void* mapped =
        mmap(nullptr, pixelBytes, PROT_READ, MAP_SHARED | MAP_POPULATE, pixelFile.Get(), 0);
    if (mapped == MAP_FAILED) {
        return Ended(LoadEnding::NoPixels, errno);
    }
    mapping = mapped;
    bytes = pixelBytes;
    return LoadOutcome(LoadEnding::Loaded);
}

}  // namespace

DecodedPicture DecoderClient::Decode(const std::string& path) {
    // The loader's own allocations (names, arguments) failing is a reason too,
    // never a bare "std::bad_alloc".
    try {
        return DecodeFile(path);
    } catch (const std::bad_alloc&) {
        return DecodedPicture(LoadOutcome(LoadEnding::OutOfMemory));
    }
}

DecodedPicture DecoderClient::DecodeFile(const std::string& path) {
    std::string decoder = ChosenDecoder();
    if (decoder.empty()) {
        decoder = Locate();
    }
    Descriptor picture;
    LoadOutcome read = PictureFile::Read(path, picture);
    if (!read.IsLoaded()) {
        return DecodedPicture(std::move(read));
    }
    if (decoder.empty()) {
        return DecodedPicture(LoadOutcome(LoadEnding::DecoderMissing));
    }
    struct stat pictureStatus {};
    if (fstat(picture.Get(), &pictureStatus) != 0) {
        return DecodedPicture(Ended(LoadEnding::Unreadable, errno));
    }
    const DecodeLimits limits = PlanLimits(static_cast<std::uint64_t>(pictureStatus.st_size),
                                           LoadLimits::NanosecondsPerPixelFor(path));

    Descriptor pixelFile(memfd_create("halvora-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    int pipeEnds[2];
    if (pixelFile.Get() < 0 || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return DecodedPicture(Ended(LoadEnding::DecoderNotStarted, errno));
    }
    Descriptor replyRead(pipeEnds[0]);
    Descriptor replyWrite(pipeEnds[1]);
    // Held mode: a socket pair, so that telling a decoder that died to go
    // raises no signal here.
    const LoadLimits::Admission* admission = LoadLimits::CurrentAdmission();
    Descriptor goOurs;
    Descriptor goTheirs;
    if (admission != nullptr) {
        int goEnds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, goEnds) != 0) {
            return DecodedPicture(Ended(LoadEnding::DecoderNotStarted, errno));
        }
        goOurs.Reset(goEnds[0]);
        goTheirs.Reset(goEnds[1]);
    }
    for (Descriptor* held : {&picture, &pixelFile, &replyRead, &replyWrite, &goOurs, &goTheirs}) {
        held->LiftTo(10);
    }

    const Clock::time_point started = Clock::now();
    pid_t pid = 0;
    const int spawnError =
        SpawnDecoder(decoder, path, limits,
                     {picture.Get(), replyWrite.Get(), pixelFile.Get(), goTheirs.Get()}, pid);
    if (spawnError != 0) {
        return DecodedPicture(Ended(LoadEnding::DecoderNotStarted, spawnError));
    }
    Child child(pid);
    // Only the decoder holds the write end now, so its exit ends the reply.
    replyWrite.Reset();
    picture.Reset();
    goTheirs.Reset();

    Error::ReportWork(Error::WorkStage::Decoding, 0, 0);
    const DecoderEnding ending =
        AwaitDecoder(child, replyRead.Get(), started, LoadLimits::NanosecondsPerPixelFor(path),
                     admission, &goOurs);
    Protocol::Reply reply;
    LoadOutcome ended = ProcessOutcome(ending, reply);
    if (!ended.IsLoaded()) {
        return DecodedPicture(std::move(ended));
    }
    DecodedPicture decoded;
    decoded.format = reply.format;
    decoded.width = reply.width;
    decoded.height = reply.height;
    decoded.bitDepth = reply.bitDepth;
    decoded.frames = reply.frames;
    decoded.outcome = ReplyOutcome(reply, limits);
    if (decoded.outcome.IsLoaded()) {
        decoded.outcome =
            MapPixels(reply, limits, pixelFile, decoded.mapping, decoded.mappingBytes);
        decoded.pixels = static_cast<const std::uint8_t*>(decoded.mapping);
    }
    return decoded;
}

namespace {

// The decoder's address space in streamed mode beyond its base: the rows it
// holds (a few of width * 4 bytes), for rows of up to some 16 million pixels.
constexpr std::uint64_t StreamedRowAddressSpace = 512 * Megabyte;
// Rows in flight between the processes: the row pipe's size (the largest an
// ordinary process may ask for) and the client's buffer.
constexpr int RowPipeBytes = 1 << 20;
constexpr std::size_t RowBufferBytes = std::size_t{1} << 20;
constexpr std::size_t RowBufferRows = 16;
// Rows handed on between two progress reports.
constexpr std::uint64_t RowsPerReport = 64;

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

bool SameFile(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec && before.st_ino == after.st_ino;
}

// Reads what the decoder sends in streamed mode and hands the rows on.
class RowPump {
public:
    RowPump(const DecoderClient::RowReceiver& rowReceiver) : receiver(rowReceiver) {}

    // The size record, once it is complete: width and height set, and what
    // the receiver said. Garbage when the size is not a picture's.
    LoadOutcome Declare(const Protocol::Reply& first) {
        if (first.width == 0 || first.height == 0 ||
            first.width > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
            first.height > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            return LoadOutcome(LoadEnding::DecoderGarbage);
        }
        width = first.width;
        height = first.height;
        rowBytes = std::size_t{width} * Protocol::PixelBytes;
        buffer.resize(std::clamp<std::size_t>(RowBufferBytes / rowBytes, 1, RowBufferRows) *
                      rowBytes);
        declared = true;
        return receiver.begin(width, height);
    }

    // Reads once from the row pipe; false at its end or on an error.
    bool Read(int fd) {
        const ssize_t n = read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            return errno == EINTR || errno == EAGAIN;
        }
        if (n == 0) {
            return false;
        }
        filled += static_cast<std::size_t>(n);
        std::size_t used = 0;
        for (; used + rowBytes <= filled; used += rowBytes) {
            if (received == height) {
                surplus = true;
                break;
            }
            receiver.row(buffer.data() + used);
            ++received;
            if (received % RowsPerReport == 0 || received == height) {
                Error::ReportWork(Error::WorkStage::Decoding, received, height);
            }
        }
        if (surplus) {
            return false;
        }
        std::memmove(buffer.data(), buffer.data() + used, filled - used);
        filled -= used;
        return true;
    }

    bool IsDeclared() const { return declared; }
    // More bytes came than the rows declared.
    bool HasSurplus() const { return surplus; }
    // Every row handed on, no byte more.
    bool IsWhole(const Protocol::Reply& reply) const {
        return declared && reply.width == width && reply.height == height && received == height &&
               filled == 0 && !surplus;
    }

private:
    const DecoderClient::RowReceiver& receiver;
    bool declared = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> buffer;
    std::size_t filled = 0;
    std::uint64_t received = 0;
    bool surplus = false;
};

LoadOutcome DecodeRowsOf(const std::string& path, const DecoderClient::RowReceiver& receiver) {
    // Anything amiss before the decoder starts is said by the whole load.
    if (!Protocol::NameMayStream(path.c_str())) {
        return LoadOutcome(LoadEnding::NotStreamed);
    }
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat before {};
    if (file.Get() < 0 || fstat(file.Get(), &before) != 0 || !S_ISREG(before.st_mode) ||
        before.st_size == 0 || fcntl(file.Get(), F_SETFL, 0) != 0) {
        return LoadOutcome(LoadEnding::NotStreamed);
    }
    std::string decoder = ChosenDecoder();
    if (decoder.empty()) {
        decoder = DecoderClient::Locate();
    }
    if (decoder.empty()) {
        return LoadOutcome(LoadEnding::DecoderMissing);
    }
    const DecodeLimits limits = PlanStreamedLimits(static_cast<std::uint64_t>(before.st_size));
    int replyEnds[2];
    if (pipe2(replyEnds, O_CLOEXEC) != 0) {
        return Ended(LoadEnding::DecoderNotStarted, errno);
    }
    Descriptor replyRead(replyEnds[0]);
    Descriptor replyWrite(replyEnds[1]);
    int rowEnds[2];
    if (pipe2(rowEnds, O_CLOEXEC) != 0) {
        return Ended(LoadEnding::DecoderNotStarted, errno);
    }
    Descriptor rowRead(rowEnds[0]);
    Descriptor rowWrite(rowEnds[1]);
    // A larger pipe lets the decoder run ahead; the default size also works.
    (void)fcntl(rowRead.Get(), F_SETPIPE_SZ, RowPipeBytes);
    Descriptor picture(dup(file.Get()));
    if (picture.Get() < 0) {
        return Ended(LoadEnding::DecoderNotStarted, errno);
    }
    for (Descriptor* held : {&picture, &replyRead, &replyWrite, &rowRead, &rowWrite}) {
        held->LiftTo(10);
    }

    const Clock::time_point started = Clock::now();
    pid_t pid = 0;
    const int spawnError = SpawnDecoder(
        decoder, path, limits, {picture.Get(), replyWrite.Get(), rowWrite.Get()}, pid, true);
    if (spawnError != 0) {
        return Ended(LoadEnding::DecoderNotStarted, spawnError);
    }
    Child child(pid);
    replyWrite.Reset();
    rowWrite.Reset();
    picture.Reset();

    Error::ReportWork(Error::WorkStage::Decoding, 0, 0);
    RowPump pump(receiver);
    DecoderEnding ending;
    ending.allowed = LoadLimits::GetBaseTime();
    const Descriptor processFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    auto remaining = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started + ending.allowed -
                                                                          Clock::now());
        return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
    };
    bool replyClosed = false;
    bool rowsClosed = false;
    bool exited = false;
    // The reply pipe: the size record first, the final record at the end.
    auto readReply = [&]() -> LoadOutcome {
        replyClosed = !ReadReplies(replyRead.Get(), ending.replies);
        std::uint64_t pixels = 0;
        if (!pump.IsDeclared() && ReadDeclared(ending, pixels)) {
            ending.allowed =
                LoadLimits::DeadlineFor(pixels, LoadLimits::NanosecondsPerPixelFor(path));
            Protocol::Reply first;
            ending.replies.GetDeclared(first);
            return pump.Declare(first);
        }
        return LoadOutcome(LoadEnding::Loaded);
    };
    while (!exited) {
        if (Error::IsWorkCancelled()) {
            throw Error::WorkCancelled();
        }
        const int timeout = remaining();
        if (timeout == 0) {
            ending.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd watched[3];
        nfds_t count = 0;
        int replyAt = -1;
        int rowsAt = -1;
        int processAt = -1;
        if (!replyClosed) {
            replyAt = static_cast<int>(count);
            watched[count++] = {replyRead.Get(), POLLIN, 0};
        }
        if (!rowsClosed && pump.IsDeclared()) {
            rowsAt = static_cast<int>(count);
            watched[count++] = {rowRead.Get(), POLLIN, 0};
        }
        if (processFd.Get() >= 0) {
            processAt = static_cast<int>(count);
            watched[count++] = {processFd.Get(), POLLIN, 0};
        }
        const int wait =
            std::min(processFd.Get() >= 0 ? timeout : std::min(timeout, 5), CancelPollMilliseconds);
        if (poll(watched, count, wait) < 0 && errno != EINTR) {
            kill(pid, SIGKILL);
            break;
        }
        if (replyAt >= 0 && (watched[replyAt].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (LoadOutcome declared = readReply(); !declared.IsLoaded()) {
                return declared;  // the Child stops the decoder
            }
        }
        if (rowsAt >= 0 && (watched[rowsAt].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            rowsClosed = !pump.Read(rowRead.Get());
            if (pump.HasSurplus()) {
                return LoadOutcome(LoadEnding::DecoderGarbage);  // the Child stops the decoder
            }
        }
        if ((replyClosed && rowsClosed) || processFd.Get() < 0 ||
            (processAt >= 0 && (watched[processAt].revents & POLLIN) != 0)) {
            const pid_t reaped = waitpid(pid, &ending.status, WNOHANG);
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
    child.Reaped();
    // The decoder is gone: what is left in the pipes is read without waiting.
    while (!replyClosed) {
        if (LoadOutcome declared = readReply(); !declared.IsLoaded()) {
            return declared;
        }
    }
    while (!ending.timedOut && pump.IsDeclared() && !rowsClosed) {
        rowsClosed = !pump.Read(rowRead.Get());
    }

    Protocol::Reply reply;
    LoadOutcome ended = ProcessOutcome(ending, reply);
    if (!ended.IsLoaded()) {
        return ended;
    }
    if (reply.stage == Stage::NotStreamable) {
        return LoadOutcome(pump.IsDeclared() ? LoadEnding::DecoderGarbage
                                             : LoadEnding::NotStreamed);
    }
    LoadOutcome outcome = ReplyOutcome(reply, limits);
    if (!outcome.IsLoaded()) {
        return outcome;
    }
    if (!pump.IsWhole(reply)) {
        return LoadOutcome(LoadEnding::DecoderGarbage);
    }
    struct stat after {};
    if (fstat(file.Get(), &after) != 0 || !SameFile(before, after)) {
        return LoadOutcome(LoadEnding::ChangedWhileRead);
    }
    return LoadOutcome(LoadEnding::Loaded);
}

}  // namespace

LoadOutcome DecoderClient::DecodeRows(const std::string& path, const RowReceiver& receiver) {
    try {
        return DecodeRowsOf(path, receiver);
    } catch (const std::bad_alloc&) {
        return LoadOutcome(LoadEnding::OutOfMemory);
    }
}

// This program's own file: from /proc, or (with /proc hidden) from the name
// it was started by, a path or a name found on PATH.
std::string OwnProgram() {
    std::array<char, PATH_MAX> self{};
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length > 0) {
        return std::string(self.data(), static_cast<std::size_t>(length));
    }
    const std::string started = program_invocation_name != nullptr ? program_invocation_name : "";
    if (started.empty()) {
        return {};
    }
    auto resolved = [](const std::string& path) {
        std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), &std::free);
        return real ? std::string(real.get()) : std::string();
    };
    if (started.find('/') != std::string::npos) {
        return resolved(started);
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + started;
        if (access(candidate.c_str(), X_OK) == 0) {
            return resolved(candidate);
        }
        start = end + 1;
    }
    return {};
}

std::string DecoderClient::Locate() {
    const std::string self = OwnProgram();
    if (self.empty()) {
        return {};
    }
    const std::string beside = self.substr(0, self.rfind('/') + 1) + std::string(DecoderName);
    return access(beside.c_str(), X_OK) == 0 ? beside : std::string();
}

void DecoderClient::Prepare() {
    const std::string located = Locate();
    Paths& paths = CurrentPaths();
    std::lock_guard<std::mutex> hold(paths.lock);
    paths.preparedPath = located;
}

void DecoderClient::Forget() {
    Paths& paths = CurrentPaths();
    std::lock_guard<std::mutex> hold(paths.lock);
    paths.preparedPath.clear();
}

void DecoderClient::SetDecoderPath(const std::string& path) {
    Paths& paths = CurrentPaths();
    std::lock_guard<std::mutex> hold(paths.lock);
    paths.decoderPath = path;
}

}  // namespace Orvo::Loader

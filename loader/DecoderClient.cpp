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
#include "loader/DecoderProcess.h"
#include "loader/DecoderReplies.h"
#include "loader/LoadLimits.h"
#include "loader/PictureFile.h"

namespace Orvo::Loader {

namespace {

namespace Protocol = DecodeProtocol;
using Protocol::Stage;
using Clock = std::chrono::steady_clock;
using namespace DecoderProcess;
using namespace DecoderReplies;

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

std::string ChosenDecoder() {
    Paths& paths = CurrentPaths();
    std::lock_guard<std::mutex> hold(paths.lock);
    if (!paths.decoderPath.empty()) {
        return paths.decoderPath;
    }
    return paths.preparedPath;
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
    struct stat stamp {};
    LoadOutcome read = PictureFile::Open(path, picture, stamp);
    if (!read.IsLoaded()) {
        return DecodedPicture(std::move(read));
    }
    if (decoder.empty()) {
        return DecodedPicture(LoadOutcome(LoadEnding::DecoderMissing));
    }
    const DecodeLimits limits = PlanLimits(static_cast<std::uint64_t>(stamp.st_size),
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
    goTheirs.Reset();

    Error::ReportWork(Error::WorkStage::Decoding, 0, 0);
    const DecoderEnding ending =
        AwaitDecoder(child, replyRead.Get(), started, LoadLimits::NanosecondsPerPixelFor(path),
                     admission, &goOurs);
    // The decoder read the file in place: whatever it answered, a file that
    // changed meanwhile (cut short under its mapping, say) is refused.
    if (!PictureFile::IsUnchanged(picture.Get(), stamp)) {
        return DecodedPicture(LoadOutcome(LoadEnding::ChangedWhileRead));
    }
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
    if (!PictureFile::IsUnchanged(file.Get(), before)) {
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

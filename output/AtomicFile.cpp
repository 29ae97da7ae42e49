// Orvo::Output::AtomicFile: the temporary file, its checked writes and the
// rename that publishes it.
//
//   Open    stat(target) -> folder, mode   open(folder) -> openat(., O_TMPFILE)
//   Write   buffer -> write() loop (EINTR and short writes retried)
//   Commit  flush -> linkat(/proc/self/fd/N, folder, .name) -> close
//           -> fstatat(folder, name) against the protected inputs
//           -> renameat(folder, .name, folder, name)
//
// Any failing call records its stage and errno, closes the descriptor and
// unlinks the temporary's name if it has one. An unnamed temporary vanishes
// with its descriptor, so an interrupted program leaves nothing behind
// either.
#include "output/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace Orvo::Output {

namespace {

constexpr std::size_t BufferBytes = std::size_t{256} << 10;
constexpr int NameAttempts = 64;

// The folder part of a path: "." for a bare name, "/" for a file at the root.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

struct ProtectedInputs {
    std::mutex lock;
    std::set<std::pair<dev_t, ino_t>> files;
    void (*hook)(const std::string&) = nullptr;
};

ProtectedInputs& Protected() {
    static ProtectedInputs inputs;
    return inputs;
}

// A hidden name that is unlikely to exist: ".halvora-" and 16 hex digits of
// randomness.
std::string TemporaryName() {
    std::uint64_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        random = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
                 reinterpret_cast<std::uintptr_t>(&random);
    }
    char name[40];
    std::snprintf(name, sizeof name, ".halvora-%016llx.tmp",
                  static_cast<unsigned long long>(random));
    return name;
}

}  // namespace

std::string WriteFailure::Reason() const {
    if (stage == Stage::Clash) {
        return "the output has become one of the input files; nothing was written";
    }
    return std::error_code(errorNumber, std::generic_category()).message();
}

bool AtomicFile::ProtectInput(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return false;
    }
    ProtectedInputs& inputs = Protected();
    std::lock_guard<std::mutex> hold(inputs.lock);
    inputs.files.emplace(status.st_dev, status.st_ino);
    return true;
}

void AtomicFile::ForgetProtectedInputs() {
    ProtectedInputs& inputs = Protected();
    std::lock_guard<std::mutex> hold(inputs.lock);
    inputs.files.clear();
}

void AtomicFile::SetBeforeCommitHook(void (*hook)(const std::string&)) {
    ProtectedInputs& inputs = Protected();
    std::lock_guard<std::mutex> hold(inputs.lock);
    inputs.hook = hook;
}

// The target's name in the held folder, followed if it is a link, is one of
// the protected inputs (or is the same file under another name).
bool AtomicFile::IsProtectedNow() const {
    struct stat status {};
    if (fstatat(folder, finalName.c_str(), &status, 0) != 0) {
        return false;  // missing (or a dangling link): replacing it harms no input
    }
    ProtectedInputs& inputs = Protected();
    std::lock_guard<std::mutex> hold(inputs.lock);
    return inputs.files.count({status.st_dev, status.st_ino}) != 0;
}

AtomicFile::AtomicFile(std::string path) : target(std::move(path)) {}

AtomicFile::~AtomicFile() {
    if (!committed) {
        Discard();
    }
}

bool AtomicFile::Fail(WriteFailure::Stage stage, int errorNumber) {
    if (!failure.IsFailed()) {
        failure.stage = stage;
        failure.errorNumber = errorNumber;
    }
    Discard();
    return false;
}

void AtomicFile::Discard() {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
    if (!namedTemporary.empty()) {
        unlinkat(folder, namedTemporary.c_str(), 0);
        namedTemporary.clear();
    }
    if (folder >= 0) {
        close(folder);
        folder = -1;
    }
    buffer.clear();
}

bool AtomicFile::Open() {
    using Stage = WriteFailure::Stage;
    if (opened) {
        return Fail(Stage::Open, EALREADY);
    }
    opened = true;
    if (target.empty()) {
        return Fail(Stage::Open, ENOENT);
    }
    struct stat status {};
    bool keepMode = false;
    if (stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return Fail(Stage::Open, EISDIR);
        }
        if (!S_ISREG(status.st_mode)) {
            descriptor = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (descriptor < 0) {
                return Fail(Stage::Open, errno);
            }
            direct = true;
            buffer.reserve(BufferBytes);
            return true;
        }
        std::unique_ptr<char, void (*)(void*)> real(realpath(target.c_str(), nullptr), &std::free);
        if (!real) {
            return Fail(Stage::Open, errno);
        }
        finalPath = real.get();
        keepMode = true;
    } else if (errno == ENOENT) {
        finalPath = target;
    } else {
        return Fail(Stage::Open, errno);
    }
    const auto slash = finalPath.find_last_of('/');
    finalName = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    folder = open(FolderOf(finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return Fail(Stage::Open, errno);
    }
    if (!OpenTemporary(0666)) {
        return false;
    }
    if (keepMode && fchmod(descriptor, status.st_mode & 07777) != 0) {
        return Fail(Stage::Open, errno);
    }
    buffer.reserve(BufferBytes);
    return true;
}

bool AtomicFile::OpenTemporary(unsigned int mode) {
    using Stage = WriteFailure::Stage;
    // An unnamed file is given its name through /proc: with /proc hidden,
    // a named one from the start.
    const bool canName = access("/proc/self/fd", X_OK) == 0;
    descriptor = canName ? openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    if (!canName) {
        errno = EOPNOTSUPP;
    }
    if (descriptor >= 0) {
        unnamed = true;
        return true;
    }
    // Only a file system without unnamed files falls back to a named one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return Fail(Stage::Open, errno);
    }
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string name = TemporaryName();
        descriptor = openat(folder, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (descriptor >= 0) {
            namedTemporary = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            return Fail(Stage::Open, errno);
        }
    }
    return Fail(Stage::Open, EEXIST);
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (failure.IsFailed()) {
        return false;
    }
    if (descriptor < 0) {
        return Fail(WriteFailure::Stage::Write, EBADF);
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (buffer.size() + size > BufferBytes) {
        if (!Flush()) {
            return false;
        }
    }
    if (size >= BufferBytes) {
        // A large block goes straight to the file.
        buffer.assign(bytes, bytes + size);
        return Flush();
    }
    buffer.insert(buffer.end(), bytes, bytes + size);
    return true;
}

bool AtomicFile::Flush() {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = write(descriptor, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(WriteFailure::Stage::Write, errno);
        }
        if (n == 0) {
            return Fail(WriteFailure::Stage::Write, EIO);
        }
        done += static_cast<std::size_t>(n);
        written += static_cast<std::uint64_t>(n);
    }
    buffer.clear();
    return true;
}

bool AtomicFile::Commit() {
    using Stage = WriteFailure::Stage;
    if (failure.IsFailed()) {
        return false;
    }
    if (descriptor < 0 || committed) {
        return Fail(Stage::Close, EBADF);
    }
    if (!Flush()) {
        return false;
    }
    if (unnamed) {
        // The unnamed file gets a hidden name beside the target first: a
        // rename needs a name, and a link cannot replace an existing file.
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
        for (int attempt = 0; namedTemporary.empty(); ++attempt) {
            std::string name = TemporaryName();
            // A name that exists (planted, even as a link) is never followed
            // or replaced: another name is drawn.
            if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                namedTemporary = std::move(name);
            } else if (errno != EEXIST || attempt + 1 == NameAttempts) {
                return Fail(Stage::Replace, errno);
            }
        }
    }
    const int closed = close(descriptor);
    descriptor = -1;
    if (closed != 0) {
        return Fail(Stage::Close, errno);
    }
    if (!direct) {
        void (*hook)(const std::string&) = nullptr;
        {
            ProtectedInputs& inputs = Protected();
            std::lock_guard<std::mutex> hold(inputs.lock);
            hook = inputs.hook;
        }
        if (hook != nullptr) {
            hook(target);
        }
        if (IsProtectedNow()) {
            return Fail(Stage::Clash, EEXIST);
        }
        if (renameat(folder, namedTemporary.c_str(), folder, finalName.c_str()) != 0) {
            return Fail(Stage::Replace, errno);
        }
        namedTemporary.clear();
        close(folder);
        folder = -1;
    }
    committed = true;
    buffer.clear();
    buffer.shrink_to_fit();
    return true;
}

}  // namespace Orvo::Output

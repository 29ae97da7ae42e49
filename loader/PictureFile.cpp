#include "loader/PictureFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "error/WorkProgress.h"
#include "loader/DecodeProtocol.h"
#include "loader/LoadLimits.h"
#include "loader/PictureSignature.h"

namespace Orvo::Loader {

namespace {

// Read in pieces of this size, reporting progress after each.
constexpr std::size_t Piece = std::size_t{4} << 20;

// A writable shared mapping of the memory file while it is filled.
class Mapping {
public:
    Mapping(int fd, std::size_t length)
        : bytes(length),
          address(mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) {}
    ~Mapping() { Release(); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    bool IsMapped() const { return address != MAP_FAILED; }
    std::uint8_t* Data() const { return static_cast<std::uint8_t*>(address); }
    void Release() {
        if (address != MAP_FAILED) {
            munmap(address, bytes);
            address = MAP_FAILED;
        }
    }

private:
    std::size_t bytes;
    void* address;
};

LoadOutcome Ending(LoadEnding ending, int errorNumber = 0) {
    LoadOutcome outcome(ending);
    outcome.errorNumber = errorNumber;
    return outcome;
}

// Reads up to `wanted` bytes at `target`; answers how many (fewer only at the
// end of the file), or -1 with errno set.
ssize_t ReadFully(int fd, std::uint8_t* target, std::size_t wanted) {
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = read(fd, target + done, wanted - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool SameFile(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec && before.st_ino == after.st_ino;
}

std::string_view Extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return std::string_view(path).substr(dot + 1);
}

}  // namespace

LoadOutcome PictureFile::Read(const std::string& path, Descriptor& bytes) {
    // Without blocking: a FIFO would wait for a writer.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
        return Ending(LoadEnding::Unreadable, errno);
    }
    struct stat before {};
    if (fstat(file.Get(), &before) != 0 || !S_ISREG(before.st_mode)) {
        return Ending(LoadEnding::NotLoaded);  // a folder, a FIFO, a device: nothing to decode
    }
    const auto size = static_cast<std::uint64_t>(before.st_size);
    if (size > LoadLimits::MaxFileBytes) {
        LoadOutcome outcome(LoadEnding::FileTooLarge);
        outcome.bytes = size;
        outcome.limitBytes = LoadLimits::MaxFileBytes;
        // The count tool reads such a file in place when it can stream it.
        outcome.countToolHint =
            LoadLimits::GetCountToolHint() && DecodeProtocol::NameMayStream(path.c_str());
        return outcome;
    }
    if (size == 0) {
        return Ending(LoadEnding::EmptyFile);
    }
    if (fcntl(file.Get(), F_SETFL, 0) != 0) {
        return Ending(LoadEnding::Unreadable, errno);
    }

    // No memory for the bytes is its own reason; other failures of the
    // memory file are the decoder's hand-over failing.
    auto memoryFailure = [](int error) {
        return Ending(error == ENOMEM || error == ENOSPC ? LoadEnding::OutOfMemory
                                                         : LoadEnding::DecoderNotStarted,
                      error);
    };
    Descriptor memory(memfd_create("halvora-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (memory.Get() < 0 || ftruncate(memory.Get(), static_cast<off_t>(size)) != 0) {
        return memoryFailure(errno);
    }
    Mapping mapping(memory.Get(), static_cast<std::size_t>(size));
    if (!mapping.IsMapped()) {
        return memoryFailure(errno);
    }
    // The first bytes, judged before the rest is read.
    std::size_t done = 0;
    const std::size_t first = std::min<std::size_t>(PictureSignature::Bytes, size);
    ssize_t n = ReadFully(file.Get(), mapping.Data(), first);
    if (n < 0) {
        return Ending(LoadEnding::Unreadable, errno);
    }
    done = static_cast<std::size_t>(n);
    if (PictureSignature::HasSignature(Extension(path)) &&
        !PictureSignature::OpensAPicture(mapping.Data(), done)) {
        return Ending(LoadEnding::NotAPicture);
    }
    Error::ReportWork(Error::WorkStage::Reading, done, size);
    while (done < size && n > 0) {
        Error::ThrowIfWorkCancelled();
        n = ReadFully(file.Get(), mapping.Data() + done, std::min<std::size_t>(Piece, size - done));
        if (n < 0) {
            return Ending(LoadEnding::Unreadable, errno);
        }
        done += static_cast<std::size_t>(n);
        Error::ReportWork(Error::WorkStage::Reading, done, size);
    }
    // Whole means: as many bytes as the file had, none more, and the same
    // file (size, time) at the end as at the start.
    std::uint8_t extra = 0;
    struct stat after {};
    if (done != size || ReadFully(file.Get(), &extra, 1) != 0 || fstat(file.Get(), &after) != 0 ||
        !SameFile(before, after)) {
        return Ending(LoadEnding::ChangedWhileRead);
    }
    mapping.Release();
    if (fcntl(memory.Get(), F_ADD_SEALS,
              F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        lseek(memory.Get(), 0, SEEK_SET) != 0) {
        return Ending(LoadEnding::DecoderNotStarted, errno);
    }
    bytes = std::move(memory);
    return LoadOutcome(LoadEnding::Loaded);
}

}  // namespace Orvo::Loader

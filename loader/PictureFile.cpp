#include "loader/PictureFile.h"

#include <fcntl.h>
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

LoadOutcome Ending(LoadEnding ending, int errorNumber = 0) {
    LoadOutcome outcome(ending);
    outcome.errorNumber = errorNumber;
    return outcome;
}

// Reads up to `wanted` bytes at `offset` into `target`; answers how many
// (fewer only at the end of the file), or -1 with errno set.
ssize_t ReadFully(int fd, std::uint8_t* target, std::size_t wanted, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n =
            pread(fd, target + done, wanted - done, static_cast<off_t>(offset + done));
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

std::string_view Extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return std::string_view(path).substr(dot + 1);
}

}  // namespace

bool PictureFile::IsUnchanged(int fd, const struct stat& stamp) {
    struct stat now {};
    return fstat(fd, &now) == 0 && now.st_dev == stamp.st_dev && now.st_ino == stamp.st_ino &&
           now.st_size == stamp.st_size && now.st_mtim.tv_sec == stamp.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == stamp.st_mtim.tv_nsec;
}

LoadOutcome PictureFile::Open(const std::string& path, Descriptor& opened, struct stat& stamp) {
    // Without blocking: a FIFO would wait for a writer.
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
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

    // The first bytes, judged before the rest is read.
    std::uint8_t opening[PictureSignature::Bytes] = {};
    const std::size_t first = std::min<std::size_t>(PictureSignature::Bytes, size);
    const ssize_t n = ReadFully(file.Get(), opening, first, 0);
    if (n < 0) {
        return Ending(LoadEnding::Unreadable, errno);
    }
    std::uint64_t done = static_cast<std::uint64_t>(n);
    if (PictureSignature::HasSignature(Extension(path)) &&
        !PictureSignature::OpensAPicture(opening, static_cast<std::size_t>(done))) {
        return Ending(LoadEnding::NotAPicture);
    }
    // The rest into the system's cache, where the decoder maps it: nothing
    // to do for a file read lately, a slow disk's reading seen to progress.
    Error::ReportWork(Error::WorkStage::Reading, done, size);
    while (done < size) {
        Error::ThrowIfWorkCancelled();
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(Piece, size - done));
        // A file system without read-ahead (EINVAL) is read by the decoder
        // as it goes.
        if (readahead(file.Get(), static_cast<off64_t>(done), piece) != 0 && errno != EINVAL) {
            return Ending(LoadEnding::Unreadable, errno);
        }
        done += piece;
        Error::ReportWork(Error::WorkStage::Reading, done, size);
    }
    // Whole means: as many bytes as the file had, none more, and the same
    // file at the end as at the start.
    std::uint8_t extra = 0;
    if (ReadFully(file.Get(), &extra, 1, size) != 0 || !IsUnchanged(file.Get(), before)) {
        return Ending(LoadEnding::ChangedWhileRead);
    }
    opened = std::move(file);
    stamp = before;
    return LoadOutcome(LoadEnding::Loaded);
}

}  // namespace Orvo::Loader

// MappedPicture: the file mapped private and read-only, populated at once;
// read with pread when it cannot be mapped.
#include "decoder/MappedPicture.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Orvo::Decoder {

namespace {

// What the SIGBUS handler writes, and where: set once before the handler is
// installed, only read by it.
struct LostPageAnswer {
    int descriptor = -1;
    std::size_t bytes = 0;
    unsigned char record[256] = {};
};

LostPageAnswer lostPageAnswer;

void AnswerLostPage(int) {
    // Only calls that are safe in a signal handler: write and _exit.
    std::size_t written = 0;
    while (written < lostPageAnswer.bytes) {
        const ssize_t n = write(lostPageAnswer.descriptor, lostPageAnswer.record + written,
                                lostPageAnswer.bytes - written);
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

}  // namespace

MappedPicture::~MappedPicture() {
    if (mapping != nullptr) {
        munmap(mapping, size);
    }
}

MappedPicture::Got MappedPicture::Open(int fd, std::uint64_t maxBytes) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        error = errno;
        return Got::Failed;
    }
    if (!S_ISREG(status.st_mode)) {
        return Got::NotAFile;
    }
    if (status.st_size <= 0) {
        return Got::Empty;
    }
    const auto bytes = static_cast<std::uint64_t>(status.st_size);
    if (bytes > maxBytes || bytes > SIZE_MAX) {
        return Got::TooLarge;
    }
    // Populated in one call: the page tables are filled from the cached pages
    // at once instead of one fault per page as the readers walk the file.
    void* mapped = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ,
                        MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) {
        return ReadInstead(fd, static_cast<std::size_t>(bytes));
    }
    mapping = mapped;
    data = static_cast<const std::uint8_t*>(mapped);
    size = static_cast<std::size_t>(bytes);
    return Got::Whole;
}

// The whole file read into memory: the size it had when looked at, and no
// byte more (a file that grows meanwhile is refused by the loader's stamp).
MappedPicture::Got MappedPicture::ReadInstead(int fd, std::size_t bytes) {
    copy.resize(bytes);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = pread(fd, copy.data() + done, bytes - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            return Got::Failed;
        }
        if (n == 0) {
            break;  // cut short meanwhile: the bytes there are decoded as they are
        }
        done += static_cast<std::size_t>(n);
    }
    copy.resize(done);
    data = copy.data();
    size = done;
    return done == 0 ? Got::Empty : Got::Whole;
}

bool MappedPicture::GuardLostPages(int descriptor, const void* answer, std::size_t answerBytes) {
    if (answerBytes > sizeof lostPageAnswer.record) {
        return false;
    }
    lostPageAnswer.descriptor = descriptor;
    lostPageAnswer.bytes = answerBytes;
    std::memcpy(lostPageAnswer.record, answer, answerBytes);
    struct sigaction action {};
    action.sa_handler = &AnswerLostPage;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, nullptr) == 0;
}

}  // namespace Orvo::Decoder

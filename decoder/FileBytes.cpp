// FileBytes: bytes answered in place from memory, or read with pread into a
// window that moves forward with the reader.
#include "decoder/FileBytes.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Orvo::Decoder {

FileBytes FileBytes::InMemory(const std::uint8_t* data, std::size_t size) {
    FileBytes bytes;
    bytes.memory = data;
    bytes.memorySize = size;
    return bytes;
}

FileBytes FileBytes::FromDescriptor(int descriptor) {
    FileBytes bytes;
    bytes.fd = descriptor;
    return bytes;
}

// Reads exactly `bytes` at `offset` into `target`, or says why not.
FileBytes::Got FileBytes::Fill(std::uint64_t offset, std::size_t bytes, std::uint8_t* target) {
    while (bytes > 0) {
        const ssize_t n = pread(fd, target, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            return Got::Failed;
        }
        if (n == 0) {
            return Got::Short;
        }
        target += n;
        bytes -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return Got::Whole;
}

FileBytes::Got FileBytes::View(std::uint64_t offset, std::size_t bytes, const std::uint8_t*& view) {
    if (memory != nullptr || fd < 0) {
        if (offset > memorySize || bytes > memorySize - offset) {
            return Got::Short;
        }
        view = memory + offset;
        return Got::Whole;
    }
    if (window.empty()) {
        // No larger than the file: a small file costs no 1 MiB of zeroes.
        window.resize(static_cast<std::size_t>(
            std::clamp<std::uint64_t>(GetSize(), std::uint64_t{1} << 12, WindowBytes)));
    }
    if (bytes > window.size()) {
        return Got::Short;  // more than the file held when first read
    }
    if (offset < windowStart || offset + bytes > windowStart + windowUsed) {
        // The window moves to `offset` and takes as much as the file gives.
        windowStart = offset;
        windowUsed = 0;
        while (windowUsed < window.size()) {
            const ssize_t n = pread(fd, window.data() + windowUsed, window.size() - windowUsed,
                                    static_cast<off_t>(offset + windowUsed));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error = errno;
                windowUsed = 0;
                return Got::Failed;
            }
            if (n == 0) {
                break;
            }
            windowUsed += static_cast<std::size_t>(n);
        }
        if (windowUsed < bytes) {
            return Got::Short;
        }
    }
    view = window.data() + (offset - windowStart);
    return Got::Whole;
}

FileBytes::Got FileBytes::ViewSome(std::uint64_t offset, std::size_t wanted,
                                   const std::uint8_t*& view, std::size_t& got) {
    got = 0;
    if (wanted == 0) {
        return Got::Whole;
    }
    if (memory != nullptr || fd < 0) {
        if (offset >= memorySize) {
            return Got::Short;
        }
        view = memory + offset;
        got = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, memorySize - offset));
        return Got::Whole;
    }
    if (offset < windowStart || offset >= windowStart + windowUsed) {
        // Refilled from `offset`: at least one byte must come.
        const Got filled = View(offset, 1, view);
        if (filled != Got::Whole) {
            return filled;
        }
    }
    view = window.data() + (offset - windowStart);
    got = static_cast<std::size_t>(
        std::min<std::uint64_t>(wanted, windowStart + windowUsed - offset));
    return Got::Whole;
}

FileBytes::Got FileBytes::ViewInto(std::uint64_t offset, std::size_t bytes,
                                   std::vector<std::uint8_t>& scratch, const std::uint8_t*& view) {
    if (memory != nullptr || fd < 0) {
        return View(offset, bytes, view);
    }
    if (scratch.size() < bytes) {
        scratch.resize(bytes);
    }
    const Got filled = Fill(offset, bytes, scratch.data());
    if (filled == Got::Whole) {
        view = scratch.data();
    }
    return filled;
}

std::uint64_t FileBytes::GetSize() const {
    if (memory != nullptr || fd < 0) {
        return memorySize;
    }
    // The fstat system call itself: the decoder's filter refuses newfstatat,
    // which the C library's fstat uses, and the readers run confined.
    struct stat status {};
    return syscall(SYS_fstat, fd, &status) == 0 && status.st_size > 0
               ? static_cast<std::uint64_t>(status.st_size)
               : 0;
}

}  // namespace Orvo::Decoder

// Orvo::Memory::LargeBuffer: see the header. Large buffers are anonymous
// mappings trimmed to a 2 MiB boundary, then advised MADV_HUGEPAGE (the
// system's transparent huge pages in "madvise" mode use them; in other modes
// the advice is harmless) and populated in one call: on the 2-vCPU machine of
// the benchmarks that costs about 0.1 ns per byte against 1.6-1.8 ns per byte
// when the same huge pages come one fault at a time (bench/README.md).
#include "memory/LargeBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Orvo::Memory {

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
#ifdef MADV_POPULATE_WRITE
constexpr int PopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int PopulateWrite = 23;  // the value of MADV_POPULATE_WRITE in Linux 5.14
#endif
// The pages asked for in one call when the caller follows the preparation:
// a gigabyte whose huge pages must first be found can take seconds.
constexpr std::size_t PreparationStep = std::size_t{16} << 20;
// Below this a buffer is not worth a mapping of its own.
constexpr std::size_t MappingThreshold = std::size_t{4} << 20;

std::size_t MappedLength(std::size_t bytes) {
    if (bytes > SIZE_MAX - 2 * HugePage) {
        throw std::bad_alloc();
    }
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

// A mapping of MappedLength(bytes) on a 2 MiB boundary, huge pages advised,
// nothing populated yet.
void* MapAligned(std::size_t bytes) {
    const std::size_t length = MappedLength(bytes);
    // Map one huge page more than needed, then cut the unaligned head and the
    // rest of the tail away.
    void* raw = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    const std::size_t head = aligned - start;
    const std::size_t tail = HugePage - head;
    if (head != 0) {
        munmap(raw, head);
    }
    if (tail != 0) {
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    void* memory = reinterpret_cast<void*>(aligned);
    madvise(memory, length, MADV_HUGEPAGE);
    return memory;
}

}  // namespace

void* LargeBuffer::Allocate(std::size_t bytes, const Preparation& prepared) {
    void* memory = Reserve(bytes);
    if (bytes < MappingThreshold) {
        return memory;
    }
    const std::size_t length = MappedLength(bytes);
    // Asking for every page at once is much cheaper here than one fault per
    // page; a kernel without MADV_POPULATE_WRITE (before 5.14) refuses it and
    // the pages come on first touch instead.
    if (!prepared) {
        madvise(memory, length, PopulateWrite);
        return memory;
    }
    try {
        for (std::size_t done = 0; done < length;) {
            const std::size_t step = std::min(PreparationStep, length - done);
            madvise(static_cast<char*>(memory) + done, step, PopulateWrite);
            done += step;
            prepared(std::min(done, bytes), bytes);
        }
    } catch (...) {
        munmap(memory, length);
        throw;
    }
    return memory;
}

void* LargeBuffer::Allocate(std::size_t bytes) {
    return Allocate(bytes, Preparation());
}

void* LargeBuffer::Reserve(std::size_t bytes) {
    if (bytes == 0) {
        throw std::bad_alloc();
    }
    if (bytes < MappingThreshold) {
        void* memory = std::calloc(bytes, 1);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return memory;
    }
    return MapAligned(bytes);
}

void LargeBuffer::Free(void* memory, std::size_t bytes) {
    if (memory == nullptr) {
        return;
    }
    if (bytes < MappingThreshold) {
        std::free(memory);
    } else {
        munmap(memory, MappedLength(bytes));
    }
}

void* LargeBuffer::Reallocate(void* memory, std::size_t oldBytes, std::size_t newBytes) {
    if (newBytes == 0) {
        throw std::bad_alloc();
    }
    const bool oldMapped = oldBytes >= MappingThreshold;
    const bool newMapped = newBytes >= MappingThreshold;
    if (oldMapped && newMapped) {
        const std::size_t oldLength = MappedLength(oldBytes);
        const std::size_t newLength = MappedLength(newBytes);
        void* moved = mremap(memory, oldLength, newLength, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) {
            throw std::bad_alloc();
        }
        madvise(moved, newLength, MADV_HUGEPAGE);
        return moved;
    }
    if (!oldMapped && !newMapped) {
        void* resized = std::realloc(memory, newBytes);
        if (resized == nullptr) {
            throw std::bad_alloc();
        }
        return resized;
    }
    void* fresh = Allocate(newBytes);
    std::memcpy(fresh, memory, std::min(oldBytes, newBytes));
    Free(memory, oldBytes);
    return fresh;
}

LargeBuffer::LargeBuffer(std::size_t bytes) : data(Allocate(bytes)), size(bytes) {}

LargeBuffer::~LargeBuffer() {
    Release();
}

void LargeBuffer::Release() {
    Free(data, size);
    data = nullptr;
    size = 0;
}

}  // namespace Orvo::Memory

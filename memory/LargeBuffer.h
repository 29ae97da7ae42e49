// Orvo::Memory::LargeBuffer: zeroed memory for per-pixel arrays.
//
// The first write to a fresh 4 KiB page is costly, so an array of a few
// mebibytes or more is mapped on a 2 MiB boundary, the kernel is asked for
// transparent huge pages on it and for all its pages at once; a smaller one
// comes from calloc. Either way the memory starts zeroed. Allocation failure throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <functional>

namespace Orvo::Memory {

class LargeBuffer {
public:
    // Owns a zeroed buffer of `bytes` bytes (at least one).
    explicit LargeBuffer(std::size_t bytes);
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    void* GetData() const { return data; }
    std::size_t GetSize() const { return size; }
    // Releases the buffer now; the destructor then does nothing.
    void Release();

    // The same without an owner: Free must be given the size Allocate (or
    // the last Reallocate) was given.
    static void* Allocate(std::size_t bytes);
    // Told how many of a mapped buffer's bytes are ready, after each step of
    // 16 MiB; it may throw (a cancel), and the buffer is then
    // released and the exception passed on.
    using Preparation = std::function<void(std::size_t ready, std::size_t total)>;
    static void* Allocate(std::size_t bytes, const Preparation& prepared);
    // Address space for up to `bytes` bytes, zeroed, whose pages come only
    // when first written (for a buffer whose size is known only as a bound):
    // a large one is mapped on a 2 MiB boundary with huge pages advised and
    // not populated. Free takes it as it takes Allocate's.
    static void* Reserve(std::size_t bytes);
    static void Free(void* memory, std::size_t bytes);
    // Grows or shrinks a buffer from Allocate to `newBytes`, keeping the
    // first min(oldBytes, newBytes) bytes; the rest is not zeroed. A mapped
    // buffer is moved by the kernel without copying. On failure throws
    // std::bad_alloc and the old buffer stays valid.
    static void* Reallocate(void* memory, std::size_t oldBytes, std::size_t newBytes);

private:
    void* data = nullptr;
    std::size_t size = 0;
};

}  // namespace Orvo::Memory

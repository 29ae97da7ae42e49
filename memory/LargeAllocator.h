// Orvo::Memory::LargeAllocator: a standard allocator over LargeBuffer, for a
// std::vector of millions of elements (huge pages, all pages at once) that
// is made often, such as the zone list's order.
#pragma once

#include <algorithm>
#include <cstddef>

#include "memory/LargeBuffer.h"

namespace Orvo::Memory {

template <typename T>
class LargeAllocator {
public:
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    explicit LargeAllocator(const LargeAllocator<U>&) {}

    T* allocate(std::size_t count) { return static_cast<T*>(LargeBuffer::Allocate(Bytes(count))); }
    void deallocate(T* memory, std::size_t count) { LargeBuffer::Free(memory, Bytes(count)); }

    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }

private:
    static std::size_t Bytes(std::size_t count) {
        return std::max<std::size_t>(count, 1) * sizeof(T);
    }
};

}  // namespace Orvo::Memory

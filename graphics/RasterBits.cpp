// The raster's buffer arithmetic (see RasterBits.h).
#include "graphics/RasterBits.h"

#include <sys/mman.h>

#include <cmath>
#include <new>
#include <string>

#include "error/Exception.h"

namespace Orvo::Graphics::RasterBits {

void Throw(std::u16string_view message, std::u16string_view caption) {
    throw Orvo::Error::Exception(std::u16string(message), std::u16string(caption));
}

std::size_t BufferBytes(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0) {
        throw std::bad_alloc();
    }
    if (width != 0 && height > MaxBufferBytes / BytesPerPixel / width) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(width * height * BytesPerPixel);
}

// The raster's buffers are plain new[] arrays, not memory/LargeBuffer: every
// edit builds a new buffer and hands it to the element by pointer, and the
// element releases it with delete[] from several files; an owning object
// would change each of those hand-overs for no gain, since the hint below
// gives these buffers the same large pages.
//
// A buffer of 2 MiB or more also has the pages it spans marked for 2 MiB
// pages: the kernel then backs each 2 MiB-aligned stretch of it with one large
// page, whose first touch costs a fraction of that of 512 small ones (touching
// fresh memory is what a whole-picture edit mostly pays for). The mark is a
// hint only: content, ownership and release stay those of new[].
std::uint8_t* NewBuffer(std::size_t bytes) {
    auto* buffer = new std::uint8_t[bytes];
    constexpr std::uintptr_t LargePage = std::uintptr_t{1} << 21;
    constexpr std::uintptr_t SmallPage = 4096;
    if (bytes >= LargePage) {
        const auto start = reinterpret_cast<std::uintptr_t>(buffer);
        const std::uintptr_t first = start & ~(SmallPage - 1);
        const std::uintptr_t last = (start + bytes + SmallPage - 1) & ~(SmallPage - 1);
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return buffer;
}

std::int64_t RoundHalfAway(float value) {
    const float magnitude = std::fabs(value);
    auto whole = static_cast<std::int64_t>(magnitude);
    if (magnitude - static_cast<float>(whole) >= 0.5f) {
        ++whole;
    }
    return value < 0.0f ? -whole : whole;
}

}  // namespace Orvo::Graphics::RasterBits

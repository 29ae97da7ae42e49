// Orvo::Decoder::BgraShuffle: rows of three or four samples a pixel turned
// into blue, green, red, alpha four pixels at a time with SSSE3's byte
// shuffle (when the processor has it), for the row readers (PngRows' RGB and
// RGBA, the BMP reader's BGR). Each call answers how many pixels, from the
// first, it did; the caller's plain loop does the rest. It reads 16 bytes at
// a time but never past the row's last sample.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <tmmintrin.h>
#endif

namespace Orvo::Decoder::BgraShuffle {

// The samples' order in the file.
enum class Order { Rgb, Rgba, Bgr };

namespace Detail {

#if defined(__SSE2__)
template <Order From>
__attribute__((target("ssse3"))) std::uint32_t Shuffle(const std::uint8_t* row,
                                                       std::uint8_t* target, std::uint32_t width) {
    constexpr std::uint32_t Channels = From == Order::Rgba ? 4 : 3;
    const __m128i order =
        From == Order::Rgb   ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
        : From == Order::Bgr ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
                             : _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m128i opaque =
        Channels == 3 ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : _mm_setzero_si128();
    // Four pixels from sample Channels * x take 16 bytes: within the row
    // while Channels * x + 16 <= Channels * width.
    const std::uint32_t room = (16 + Channels - 1) / Channels;
    std::uint32_t x = 0;
    for (; x + room <= width; x += 4) {
        const __m128i samples =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t{Channels} * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + std::size_t{4} * x),
                         _mm_or_si128(_mm_shuffle_epi8(samples, order), opaque));
    }
    return x;
}

inline bool HasShuffle() {
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}
#endif

}  // namespace Detail

// Widens pixels of `row` (width of them, in order From) into target, four
// bytes each; answers how many it did, from pixel 0 (0 without SSSE3).
template <Order From>
std::uint32_t Widen([[maybe_unused]] const std::uint8_t* row, [[maybe_unused]] std::uint8_t* target,
                    [[maybe_unused]] std::uint32_t width) {
#if defined(__SSE2__)
    if (Detail::HasShuffle()) {
        return Detail::Shuffle<From>(row, target, width);
    }
#endif
    return 0;
}

}  // namespace Orvo::Decoder::BgraShuffle

// Orvo::Tessel::FindPixelRuns: a row of a picture cut into its runs of zone
// pixels under a border rule, the first step of every labelling of pixels
// (the zone labeller's and the streamed labeller's); FindPixelRunsCountingDark
// also counts the dark pixels of the runs on the way, while they are at hand.
//
// How it works: 64 pixels at a time become a 64-bit word of "open" bits (a
// pixel is open when one of its red, green and blue exceeds the threshold:
// with SSE2, its three colour bytes less the threshold, saturated, are not
// all zero), and the runs are read from the word's bit changes with
// count-trailing-zeros, so a long run costs a compare per 64 pixels:
//
//     pixels  . . # # . . . . # . . .      (. open, # border)
//     bits    1 1 0 0 1 1 1 1 0 1 1 1      bit i = pixel i
//     runs    [0,2) [4,8) [9,...          a run goes on into the next word
//
// The last, shorter word has its missing pixels as border, which ends a run
// at the row's end.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zones/BorderRule.h"

namespace Orvo::Tessel {

namespace PixelRunsDetail {

// The open bits of `count` pixels (at most 64) from bgra: bit i for pixel i.
inline std::uint64_t OpenBits(const std::uint8_t* bgra, std::uint32_t count, BorderRule rule) {
    std::uint64_t bits = 0;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i threshold = _mm_set1_epi8(static_cast<char>(rule.threshold));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= count; x += 4) {
        const __m128i pixels =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + std::size_t{x} * 4));
        const __m128i above = _mm_and_si128(_mm_subs_epu8(pixels, threshold), colour);
        const int border = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(above, zero)));
        bits |= static_cast<std::uint64_t>(~border & 0xF) << x;
    }
#endif
    for (; x < count; ++x) {
        bits |= static_cast<std::uint64_t>(!rule.IsBorder(bgra + std::size_t{x} * 4)) << x;
    }
    return bits;
}

}  // namespace PixelRunsDetail

// Calls emit(start, end) for each run [start, end) of pixels that are not
// borders under `rule`, left to right, in a row of `width` pixels of four
// bytes (blue, green, red, alpha).
template <typename Emit>
void FindPixelRuns(const std::uint8_t* bgra, std::uint32_t width, BorderRule rule, Emit&& emit) {
    bool inRun = false;
    std::uint32_t start = 0;
    for (std::uint32_t first = 0; first < width; first += 64) {
        const std::uint32_t count = width - first < 64 ? width - first : 64;
        const std::uint64_t bits =
            PixelRunsDetail::OpenBits(bgra + std::size_t{first} * 4, count, rule);
        // Bit p onwards: the next change from open to border or back.
        std::uint32_t p = 0;
        while (p < 64) {
            if (inRun) {
                // Bits past a short word's end are border: zero only when
                // a whole word's run goes on into the next word.
                const std::uint64_t borders = ~bits >> p;
                if (borders == 0) {
                    break;
                }
                p += static_cast<std::uint32_t>(std::countr_zero(borders));
                emit(start, first + p);
                inRun = false;
            } else {
                const std::uint64_t opens = bits >> p;
                if (opens == 0) {
                    break;
                }
                p += static_cast<std::uint32_t>(std::countr_zero(opens));
                start = first + p;
                inRun = true;
            }
        }
    }
    if (inRun) {
        emit(start, width);
    }
}

// FindPixelRuns that also answers how many pixels of the runs (zone pixels
// under `rule`) have red, green and blue all at most `darkLimit`; 0 when the
// rule takes every such pixel as a border. Each run's pixels are tallied
// right after it is found, still in the cache.
template <typename Emit>
std::uint64_t FindPixelRunsCountingDark(const std::uint8_t* bgra, std::uint32_t width,
                                        BorderRule rule, std::uint8_t darkLimit, Emit&& emit) {
    if (darkLimit <= rule.threshold) {
        FindPixelRuns(bgra, width, rule, emit);
        return 0;
    }
    std::uint64_t dark = 0;
    if (std::endian::native == std::endian::little && darkLimit < 128) {
        // A byte b is at most darkLimit when neither b nor b + (127 -
        // darkLimit) reaches 128; a byte that carries into the next fails
        // the test itself, so the pixel's answer stays right.
        const std::uint32_t lift = 0x00010101u * (127u - darkLimit);
        FindPixelRuns(bgra, width, rule, [&](std::uint32_t start, std::uint32_t end) {
            std::uint32_t inRun = 0;
            for (std::uint32_t x = start; x < end; ++x) {
                std::uint32_t value = 0;
                std::memcpy(&value, bgra + std::size_t{x} * 4, 4);
                value &= 0x00FFFFFFu;
                inRun += ((value | (value + lift)) & 0x00808080u) == 0;
            }
            dark += inRun;
            emit(start, end);
        });
        return dark;
    }
    FindPixelRuns(bgra, width, rule, [&](std::uint32_t start, std::uint32_t end) {
        for (std::uint32_t x = start; x < end; ++x) {
            const std::uint8_t* pixel = bgra + std::size_t{x} * 4;
            dark += std::max({pixel[0], pixel[1], pixel[2]}) <= darkLimit;
        }
        emit(start, end);
    });
    return dark;
}

}  // namespace Orvo::Tessel

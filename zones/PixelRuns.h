// Orvo::Tessel::FindPixelRuns: a row of a picture cut into its runs of zone
// pixels under a border rule, the first step of every labelling of pixels
// (the zone labeller's and the streamed labeller's); FindPixelRunsCountingDark
// also counts the dark pixels of the runs on the way, while they are at hand.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zones/BorderRule.h"

namespace Orvo::Tessel {

// Calls emit(start, end) for each run [start, end) of pixels that are not
// borders under `rule`, left to right, in a row of `width` pixels of four
// bytes (blue, green, red, alpha). The exact rule tests each pixel with one
// load (BorderRule::HasColour).
template <typename Emit>
void FindPixelRuns(const std::uint8_t* bgra, std::uint32_t width, BorderRule rule, Emit&& emit) {
    auto scan = [&](auto open) {
        std::uint32_t x = 0;
        while (x < width) {
            while (x < width && !open(x)) {
                ++x;
            }
            if (x == width) {
                break;
            }
            const std::uint32_t start = x;
            while (x < width && open(x)) {
                ++x;
            }
            emit(start, x);
        }
    };
    if (rule.threshold != 0) {
        scan([&](std::uint32_t x) { return !rule.IsBorder(bgra + std::size_t{x} * 4); });
    } else {
        scan([&](std::uint32_t x) { return BorderRule::HasColour(bgra + std::size_t{x} * 4); });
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

// Orvo::Tessel::FindPixelRuns: a row of a picture cut into its runs of zone
// pixels under a border rule, the first step of every labelling of pixels
// (the zone labeller's and the streamed labeller's).
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace Orvo::Tessel

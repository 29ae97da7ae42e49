// Orvo::Tessel::BorderRule: which pixels draw the borders between zones.
//
// A pixel is a border pixel when its red, green and blue are all at most the
// rule's threshold; alpha plays no part. The default threshold 0 is the
// program's own rule: exactly black. A higher threshold is an opt-in
// tolerance for maps whose black lines were blurred on the way, by JPEG
// compression or anti-aliased drawing, into dark greys that the exact rule
// counts as zone pixels (so a gap opens in every line and zones run into
// each other).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "graphics/Color.h"

namespace Orvo::Tessel {

struct BorderRule {
    // The largest value of a channel that still counts as black.
    std::uint8_t threshold = 0;

    // A pixel of a raster, four bytes in memory order blue, green, red, alpha.
    constexpr bool IsBorder(const std::uint8_t* bgra) const {
        return std::max({bgra[0], bgra[1], bgra[2]}) <= threshold;
    }
    constexpr bool IsBorder(const Graphics::Color& color) const {
        return std::max({color.red, color.green, color.blue}) <= threshold;
    }

    // The exact rule's test of a raster pixel at the cost of one load: red,
    // green or blue above 0 (a zone pixel). The labellers' fast paths scan
    // rows with it.
    static bool HasColour(const std::uint8_t* bgra) {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint32_t word = 0;
            std::memcpy(&word, bgra, 4);
            return (word & 0x00FFFFFFu) != 0;
        } else {
            return (bgra[0] | bgra[1] | bgra[2]) != 0;
        }
    }
};

}  // namespace Orvo::Tessel

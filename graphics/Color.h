// Color: one pixel as the program exchanges it, four bytes red, green, blue,
// alpha in this order.
//
// A raster stores the same four bytes in another order: blue, green, red,
// alpha (see GraphicsElement.h; the decoder writes that order too). The two
// conversions between them live here and nowhere else.
//
// Contents:
//   Color                the exchanged pixel (red, green, blue, alpha)
//   StoredPixelBytes     the bytes of a stored pixel
//   ReadStoredPixel, WriteStoredPixel   the two conversions
//   IsStoredPixelBlack   the exact-black test on a stored pixel
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvo::Graphics {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;

    friend bool operator==(const Color&, const Color&) = default;
};

static_assert(sizeof(Color) == 4);

// The bytes of one stored pixel (blue, green, red, alpha).
constexpr std::size_t StoredPixelBytes = 4;

// The colour of the stored pixel at `stored`.
constexpr Color ReadStoredPixel(const std::uint8_t* stored) {
    return {stored[2], stored[1], stored[0], stored[3]};
}

// Stores the colour as a raster pixel at `stored`.
constexpr void WriteStoredPixel(std::uint8_t* stored, Color color) {
    stored[0] = color.blue;
    stored[1] = color.green;
    stored[2] = color.red;
    stored[3] = color.alpha;
}

// True when red, green and blue of the stored pixel are all 0 (a border
// pixel of a zone map, whatever its alpha).
constexpr bool IsStoredPixelBlack(const std::uint8_t* stored) {
    return (stored[0] | stored[1] | stored[2]) == 0;
}

}  // namespace Orvo::Graphics

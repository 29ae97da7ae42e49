// Color: one pixel as the program exchanges it, four bytes red, green, blue,
// alpha in this order. A raster stores the same bytes as blue, green, red,
// alpha (see GraphicsElement.h).
#pragma once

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

}  // namespace Orvo::Graphics

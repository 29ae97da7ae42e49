// Orvo::Kelsa::DrawingSurface: what the map draws into.
//
// A surface of 1280 x 720 pixels, written one pixel at a time with a screen
// colour red + green * 256 + blue * 65536 (red in the low byte, no alpha). It
// keeps its pixels until they are written again. The viewer's surface is a Qt
// widget; MemorySurface serves the tests and the count tool.
//
// Contents:
//   ScreenColor, ToScreenColor, FromScreenColor   the surface's colour and its conversions
//   ViewWidth, ViewHeight   the view's size
//   DrawingSurface          what the map draws into (MemorySurface.h: one in memory)
#pragma once

#include <cstdint>

#include "graphics/Color.h"

namespace Orvo::Kelsa {

// red + green * 256 + blue * 65536.
using ScreenColor = std::uint32_t;

// The screen colour of a colour (its alpha is dropped), and back (alpha 255).
constexpr ScreenColor ToScreenColor(Graphics::Color color) {
    return ScreenColor{color.red} + ScreenColor{color.green} * 256u +
           ScreenColor{color.blue} * 65536u;
}
constexpr Graphics::Color FromScreenColor(ScreenColor color) {
    return {static_cast<std::uint8_t>(color & 0xFFu), static_cast<std::uint8_t>(color >> 8 & 0xFFu),
            static_cast<std::uint8_t>(color >> 16 & 0xFFu), 255};
}

constexpr std::int32_t ViewWidth = 1280;
constexpr std::int32_t ViewHeight = 720;

class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    // Fills the half-open rectangle [left, right) x [top, bottom) with the
    // surface's brush (white).
    virtual void FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) = 0;
    // Writes one pixel; a position outside the surface is ignored.
    virtual void SetPixel(std::int32_t x, std::int32_t y, ScreenColor color) = 0;
    // Tells the surface that a batch of writes is complete (a widget repaints).
    virtual void Update() {}
};

}  // namespace Orvo::Kelsa

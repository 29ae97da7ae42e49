// Orvo::Tessel::MemorySurface: see the header. Pixels are kept row-major,
// one screen colour each.
#include "map/MemorySurface.h"

#include <algorithm>

namespace Orvo::Tessel {

namespace {

// Keeps a row-major raster that takes no pixel memory until a write needs it. Writers clip or test
// their coordinates, call MakePixels, then index through IndexOf, which checks nothing itself: (5,
// 2) gives 2 * 1280 + 5 = 2565.
std::size_t IndexOf(std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y) * Kelsa::ViewWidth + static_cast<std::size_t>(x);
}

bool IsOnSurface(std::int32_t x, std::int32_t y) {
    return x >= 0 && x < Kelsa::ViewWidth && y >= 0 && y < Kelsa::ViewHeight;
}

}  // namespace

MemorySurface::MemorySurface() = default;

void MemorySurface::MakePixels() {
    // Emptiness marks pixels not yet made, so a later call keeps what was drawn.
    if (pixels.empty()) {
        pixels.assign(static_cast<std::size_t>(Kelsa::ViewWidth) * Kelsa::ViewHeight, White);
    }
}

void MemorySurface::FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) {
    // Right and bottom are exclusive, hence the clamp to the full size: left -10 and right 5 paint
    // columns 0 to 4.
    left = std::clamp(left, 0, Kelsa::ViewWidth);
    right = std::clamp(right, 0, Kelsa::ViewWidth);
    top = std::clamp(top, 0, Kelsa::ViewHeight);
    bottom = std::clamp(bottom, 0, Kelsa::ViewHeight);
    MakePixels();
    for (std::int32_t y = top; y < bottom; ++y) {
        for (std::int32_t x = left; x < right; ++x) {
            pixels[IndexOf(x, y)] = White;
        }
    }
}

void MemorySurface::SetPixel(std::int32_t x, std::int32_t y, Kelsa::ScreenColor color) {
    if (IsOnSurface(x, y)) {
        MakePixels();
        pixels[IndexOf(x, y)] = color;
    }
}

Kelsa::ScreenColor MemorySurface::GetPixel(std::int32_t x, std::int32_t y) const {
    // Being const, this answers White for unmade pixels instead of making them.
    return IsOnSurface(x, y) && !pixels.empty() ? pixels[IndexOf(x, y)] : White;
}

}  // namespace Orvo::Tessel

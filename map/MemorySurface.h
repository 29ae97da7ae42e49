// Orvo::Tessel::MemorySurface: a 1280 x 720 drawing surface in memory, white
// at first, for the tests and the count tool. Its pixels are made on the
// first write; until then every pixel reads white.
#pragma once

#include <cstdint>
#include <vector>

#include "map/DrawingSurface.h"

namespace Orvo::Tessel {

class MemorySurface final : public Kelsa::DrawingSurface {
public:
    static constexpr Kelsa::ScreenColor White = 0xFFFFFF;

    MemorySurface();

    void FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) override;
    void SetPixel(std::int32_t x, std::int32_t y, Kelsa::ScreenColor color) override;

    // The pixel at (x, y); White outside the surface.
    Kelsa::ScreenColor GetPixel(std::int32_t x, std::int32_t y) const;

private:
    void MakePixels();

    std::vector<Kelsa::ScreenColor> pixels;
};

}  // namespace Orvo::Tessel

// MapCell: one cell of the map grid, one per pixel of the source picture.
#pragma once

#include <cstdint>

#include "graphics/Color.h"

namespace Orvo::Tessel {

struct MapCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool border = false;  // the source pixel is black (red, green, blue all 0)
    bool filled = false;  // a zone fill has reached the cell
    Graphics::Color color;
};

}  // namespace Orvo::Tessel

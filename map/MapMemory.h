// The memory the map spends per pixel of its picture, beyond the picture's
// own raster: what the program tells the loader at start-up, so a picture the
// map could not hold is refused before it is decoded.
#pragma once

#include <cstdint>

#include "map/MapCell.h"

namespace Orvo::Tessel {

// One cell, the processed picture and its scaled copy (4 + 4), the zone
// fill's stack at worst (8).
constexpr std::uint64_t MapBytesPerPixel = sizeof(MapCell) + 8 + 8;

}  // namespace Orvo::Tessel

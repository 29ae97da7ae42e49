// Orvo::Tessel::RandomZoneColors: see the header.
#include "map/RandomZoneColors.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace Orvo::Tessel {

void RandomZoneColors::Begin() {
    std::srand(seed ? *seed : static_cast<unsigned int>(std::time(nullptr)));
}

Graphics::Color RandomZoneColors::NextColor() {
    Graphics::Color color;
    color.red = static_cast<std::uint8_t>(std::rand() % 255);
    color.green = static_cast<std::uint8_t>(std::rand() % 255);
    color.blue = static_cast<std::uint8_t>(std::rand() % 255);
    color.alpha = 255;
    return color;
}

}  // namespace Orvo::Tessel

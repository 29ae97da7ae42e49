// Orvo::Tessel::RandomZoneColors: see the header.
#include "map/RandomZoneColors.h"

#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace Orvo::Tessel {

// Produces zone colours from a generator held in the object; Begin restarts the sequence, and Draw
// calls it when no count has begun.
void RandomZoneColors::Begin() {
    // initstate_r expects a null state pointer in a generator it sets up, so the old one is
    // cleared.
    generator = {};
    const unsigned int start = seed ? *seed : static_cast<unsigned int>(std::time(nullptr));
    if (initstate_r(start, state, sizeof state, &generator) != 0) {
        throw std::runtime_error("RandomZoneColors: the random generator cannot be seeded");
    }
    begun = true;
}

int RandomZoneColors::Draw() {
    if (!begun) {
        Begin();
    }
    std::int32_t value = 0;
    random_r(&generator, &value);
    return static_cast<int>(value);
}

Graphics::Color RandomZoneColors::NextColor() {
    Graphics::Color color;
    // The remainder runs from 0 to 254. Separate statements fix the draw order.
    color.red = static_cast<std::uint8_t>(Draw() % 255);
    color.green = static_cast<std::uint8_t>(Draw() % 255);
    color.blue = static_cast<std::uint8_t>(Draw() % 255);
    color.alpha = 255;
    return color;
}

}  // namespace Orvo::Tessel

// Orvo::Tessel::RandomZoneColors: the zone colours of the program, drawn from
// the C library's random generator.
//
// Begin seeds the generator (srand) with the current time in seconds, or
// with a fixed seed when one was given; each NextColor then takes three
// successive rand() draws, each modulo 255, as red, green and blue, with
// alpha 255. Two zones may get the same colour, and a zone may get 0,0,0.
// Nothing else in the program draws from that generator.
#pragma once

#include <optional>

#include "map/ZoneColorSource.h"

namespace Orvo::Tessel {

class RandomZoneColors final : public Kelsa::ZoneColorSource {
public:
    // Seeded with the time at every Begin.
    RandomZoneColors() = default;
    // Seeded with `seed` at every Begin: the same colours every time.
    explicit RandomZoneColors(unsigned int seed) : seed(seed) {}

    void Begin() override;
    Graphics::Color NextColor() override;

private:
    std::optional<unsigned int> seed;
};

}  // namespace Orvo::Tessel

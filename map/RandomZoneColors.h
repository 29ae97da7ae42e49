// Orvo::Tessel::RandomZoneColors: the zone colours of the program, drawn from
// the C library's random generator.
//
// Begin seeds the generator with the current time in seconds, or with a
// fixed seed when one was given; each NextColor then takes three successive
// draws, each modulo 255, as red, green and blue, with alpha 255. Two zones
// may get the same colour, and a zone may get 0,0,0.
//
// The draws are those of srand and rand, taken from the library's reentrant
// form of the same generator (initstate_r and random_r with a state of
// rand's size) with a state of each source's own: no lock per draw (on a
// map of a million zones the locked rand took a fifth of the count), and
// counts on several threads do not take each other's draws.
#pragma once

#include <cstdlib>
#include <optional>

#include "map/ZoneColorSource.h"

namespace Orvo::Tessel {

class RandomZoneColors final : public Kelsa::ZoneColorSource {
public:
    // Seeded with the time at every Begin.
    RandomZoneColors() = default;
    // Seeded with `fixedSeed` at every Begin: the same colours every time.
    explicit RandomZoneColors(unsigned int fixedSeed) : seed(fixedSeed) {}
    // The generator's state points into the object.
    RandomZoneColors(const RandomZoneColors&) = delete;
    RandomZoneColors& operator=(const RandomZoneColors&) = delete;

    void Begin() override;
    Graphics::Color NextColor() override;

private:
    std::optional<unsigned int> seed;
    // 128 bytes: the size of rand's own state, so the same sequence.
    char state[128] = {};
    random_data generator = {};
    bool begun = false;

    int Draw();
};

}  // namespace Orvo::Tessel

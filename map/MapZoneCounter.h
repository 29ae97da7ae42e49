// Orvo::Tessel::MapZoneCounter: finds every zone of a map, paints each in its
// own random colour and answers how many there are.
#pragma once

#include <cstdint>
#include <ctime>

#include "map/ZoneCounterInterface.h"

namespace Orvo::Tessel {

class MapZoneCounter final : public Kelsa::ZoneCounterInterface {
public:
    // Where the seed of the random colours comes from: std::time in the
    // program; tests give a fixed time to know the colours.
    using Clock = std::time_t (*)(std::time_t*);

    explicit MapZoneCounter(Kelsa::MapInterface* map);
    ~MapZoneCounter() override;

    void SetMap(Kelsa::MapInterface* newMap) override;

    // Seeds the C random generator with the time once, then takes the map's
    // first unfilled cell and fills its zone in a colour of three successive
    // rand() draws, each modulo 255 (red, green, blue; alpha 255), until no
    // unfilled cell is left. Zones are met in the row-major order of their
    // first cells. The count is stored in the map and read back as the
    // answer. A fill that leaves its seed unfilled stops the count there (the
    // map would offer the same seed for ever): the zones counted until then
    // are stored and answered, after an error box saying so. Answers 0 after
    // any other failure.
    std::int32_t CountZones() override;

    void SetClock(Clock newClock) { clock = newClock; }

private:
    Kelsa::MapInterface* map = nullptr;
    Clock clock = &std::time;
};

}  // namespace Orvo::Tessel

// Orvo::Tessel::MapZoneCounter: finds every zone of a map, paints each in its
// own random colour and answers how many there are.
#pragma once

#include <cstdint>

#include "map/ZoneCounterInterface.h"

namespace Orvo::Tessel {

class MapZoneCounter final : public Kelsa::ZoneCounterInterface {
public:
    explicit MapZoneCounter(Kelsa::MapInterface* map);
    ~MapZoneCounter() override;

    void SetMap(Kelsa::MapInterface* newMap) override;
    std::int32_t CountZones() override;

private:
    Kelsa::MapInterface* map = nullptr;
};

}  // namespace Orvo::Tessel

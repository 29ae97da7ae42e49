// Orvo::Kelsa::ZoneCounterInterface: colours and counts the zones of a map.
#pragma once

#include <cstdint>

#include "map/MapInterface.h"

namespace Orvo::Kelsa {

class ZoneCounterInterface {
public:
    virtual ~ZoneCounterInterface() = default;
    virtual void SetMap(MapInterface* map) = 0;
    virtual std::int32_t CountZones() = 0;
};

}  // namespace Orvo::Kelsa

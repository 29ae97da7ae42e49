// Orvo::Kelsa::ZoneColorSource: where the zone counter takes the colours of
// the zones from.
//
// The counter calls Begin once at the start of every count, then NextColor
// once per zone, in the order the zones are numbered (the row-major order of
// their first cells): zone k gets the k-th colour. RandomZoneColors is the
// program's source; tests give their own.
#pragma once

#include "graphics/Color.h"

namespace Orvo::Kelsa {

class ZoneColorSource {
public:
    virtual ~ZoneColorSource() = default;
    // A count starts: the sequence begins again.
    virtual void Begin() = 0;
    // The colour of the next zone.
    virtual Graphics::Color NextColor() = 0;
};

}  // namespace Orvo::Kelsa

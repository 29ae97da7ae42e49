// Orvo::Tessel::MapZoneCounter: finds every zone of a map, paints each in its
// own colour and answers how many there are.
#pragma once

#include <cstdint>

#include "map/RandomZoneColors.h"
#include "map/ZoneColorSource.h"
#include "map/ZoneCounterInterface.h"

namespace Orvo::Tessel {

class MapZoneCounter final : public Kelsa::ZoneCounterInterface {
public:
    explicit MapZoneCounter(Kelsa::MapInterface* map);
    ~MapZoneCounter() override;

    void SetMap(Kelsa::MapInterface* newMap) override;

    // Begins the colour source once, then takes the map's first unfilled cell
    // and fills its zone in the source's next colour, until no unfilled cell
    // is left: zones are met, and given their colours, in the row-major order
    // of their first cells. The count is stored in the map and read back as
    // the answer.
    //
    // On the program's own Map with no cell filled yet, the zones are
    // labelled in one pass instead and every cell is painted once
    // (Map::PaintZones); counts, cells and colours are the same.
    //
    // A fill that answers false, or leaves its seed unfilled, stops the count
    // there: the zones completed until then are stored and answered, after an
    // error box saying so. Answers 0 after any other failure. Either way the
    // count is then not complete (IsCountComplete).
    std::int32_t CountZones() override;

    // True when the last CountZones ran to its end: every zone found, filled
    // and counted. False before any count, after a failed fill or a handled
    // failure (whose answer may be 0 like that of a map without zones), and
    // after a count that was cancelled.
    bool IsCountComplete() const { return complete; }

    // The colours of the zones: RandomZoneColors seeded with the time unless
    // another source is given (not owned; nullptr: the time-seeded one).
    void SetColorSource(Kelsa::ZoneColorSource* source) { colors = source; }

private:
    Kelsa::MapInterface* map = nullptr;
    Kelsa::ZoneColorSource* colors = nullptr;
    RandomZoneColors timeSeededColors;
    bool complete = false;
};

}  // namespace Orvo::Tessel

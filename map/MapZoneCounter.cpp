// Orvo::Tessel::MapZoneCounter: the counting loop over the map's interface,
// or the one labelling pass of the program's own map.
#include "map/MapZoneCounter.h"

#include <string>

#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/MessageBox.h"
#include "error/TextConversion.h"
#include "map/Map.h"
#include "map/MapTexts.h"

namespace Orvo::Tessel {

MapZoneCounter::MapZoneCounter(Kelsa::MapInterface* mapToCount) : map(mapToCount) {}

MapZoneCounter::~MapZoneCounter() {
    map = nullptr;
}

void MapZoneCounter::SetMap(Kelsa::MapInterface* newMap) {
    map = newMap;
}

std::int32_t MapZoneCounter::CountZones() {
    complete = false;
    bool stopped = false;
    std::int32_t stored = 0;
    const bool ran = Error::RunHandledAction(Texts::CaptionProcess, [&] {
        Kelsa::ZoneColorSource& source = colors != nullptr ? *colors : timeSeededColors;
        source.Begin();
        std::int32_t count = 0;
        // The counter takes any map (the tests give it maps of their own);
        // only the program's Map can label all its cells in one pass
        // (PaintZones). Any other map, or one with cells already filled,
        // is counted by the cell-by-cell fill loop below.
        auto* own = dynamic_cast<Map*>(map);
        if (own != nullptr && !own->HasFilledCell()) {
            count = own->PaintZones(source);
        } else {
            std::int32_t x = 0;
            std::int32_t y = 0;
            while (map->FindUnfilledCell(x, y)) {
                // A fill that fails leaves the rest of its zone unfilled, and
                // one that leaves its seed unfilled would be offered the same
                // seed for ever: counting stops at either.
                if (!map->FillZone(x, y, source.NextColor()) || !map->IsFilled(x, y)) {
                    stopped = true;
                    break;
                }
                ++count;
            }
        }
        map->SetZoneCount(count);
        if (!map->GetZoneCount(stored)) {
            throw Error::Exception(std::u16string(Texts::ZoneCountUnreadable),
                                   std::u16string(Texts::CaptionProcess));
        }
        if (stopped) {
            Error::ShowErrorBox(
                std::u16string(Texts::CountingStopped) + Error::ToDecimalText(stored),
                std::u16string(Texts::CaptionProcess));
        }
    });
    complete = ran && !stopped;
    return ran ? stored : 0;
}

}  // namespace Orvo::Tessel

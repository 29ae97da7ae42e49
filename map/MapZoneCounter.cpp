// Orvo::Tessel::MapZoneCounter: the counting loop over the map's interface.
#include "map/MapZoneCounter.h"

#include <cstdlib>
#include <string>

#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/MessageBox.h"
#include "error/TextConversion.h"
#include "map/MapTexts.h"

namespace Orvo::Tessel {

MapZoneCounter::MapZoneCounter(Kelsa::MapInterface* map) : map(map) {}

MapZoneCounter::~MapZoneCounter() {
    map = nullptr;
}

void MapZoneCounter::SetMap(Kelsa::MapInterface* newMap) {
    map = newMap;
}

std::int32_t MapZoneCounter::CountZones() {
    return Error::RunHandled(Texts::CaptionProcess, std::int32_t{0}, [&] {
        std::srand(static_cast<unsigned int>(clock(nullptr)));
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t count = 0;
        bool stopped = false;
        while (map->FindUnfilledCell(x, y)) {
            Graphics::Color color;
            color.red = static_cast<std::uint8_t>(std::rand() % 255);
            color.green = static_cast<std::uint8_t>(std::rand() % 255);
            color.blue = static_cast<std::uint8_t>(std::rand() % 255);
            color.alpha = 255;
            map->FillZone(x, y, color);
            if (!map->IsFilled(x, y)) {
                stopped = true;
                break;
            }
            ++count;
        }
        map->SetZoneCount(count);
        std::int32_t stored = 0;
        if (!map->GetZoneCount(stored)) {
            throw Error::Exception(std::u16string(Texts::ZoneCountUnreadable),
                                   std::u16string(Texts::CaptionProcess));
        }
        if (stopped) {
            Error::ShowErrorBox(
                std::u16string(Texts::CountingStopped) + Error::ToDecimalText(stored),
                std::u16string(Texts::CaptionProcess));
        }
        return stored;
    });
}

}  // namespace Orvo::Tessel

// The text of the status bar's second panel for the cell under the mouse:
// its column and row, then "sınır" for a border cell, or the zone's number
// (in the order zones were found), its area in cells and its colour:
//
//   Sütun 12, satır 34: sınır
//   Sütun 12, satır 34: köprü      (a cell of a gap's bridge)
//   Sütun 12, satır 34: bölge 5, 1234 hücre, renk 240, 180, 60
//
// The zone and its area come from the labels the count left in the map
// (Map::GetZoneAt, a search within one row's runs, and GetZoneArea): no
// search of the map per move. A map without labels gives the position only.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "zones/GapBridges.h"

namespace Orvo::Tessel {
class Map;
}

// The text for cell (x, y) of the map; empty for a position outside it.
// bridges: the gaps bridged before the map was counted.
QString ZoneHoverText(const Orvo::Tessel::Map& map, std::int32_t x, std::int32_t y,
                      const std::vector<Orvo::Tessel::GapBridge>& bridges = {});

// The viewer's gap closing: the "Sınır boşluklarını kapat" setting's gaps
// bridged in a map before its count (zones/GapBridges.h), each bridge's cells
// made border cells drawn in the bridges' colour.
#pragma once

#include <vector>

#include "zones/GapBridges.h"

namespace Orvo::Tessel {
class Map;
}

namespace ViewerGapBridges {

// The width offered when the setting is first switched on.
inline constexpr int DefaultWidth = 3;

// Bridges the gaps of map's borders no wider than width (1 to
// GapBridges::MaxWidth; 0 or less: none): each bridge's cells become border
// cells coloured GapBridges::Colour. Before the count. Answers the bridges
// and the ends left open. Throws std::bad_alloc, WorkCancelled.
Orvo::Tessel::GapBridges::Found Close(Orvo::Tessel::Map& map, int width);

}  // namespace ViewerGapBridges

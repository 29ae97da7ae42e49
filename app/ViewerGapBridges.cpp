// The map's border cells labelled as runs, the bridges found there, then set
// in the map cell by cell.
#include "app/ViewerGapBridges.h"

#include <cstddef>
#include <cstdint>

#include "map/Map.h"
#include "zones/ZoneLabeller.h"

namespace ViewerGapBridges {

// Labels the runs of open cells between the map's borders, has GapBridges find the gaps in those
// labels, and draws the bridges into the map. The labels are local to the call, and the map is
// changed only after the search is over.
Orvo::Tessel::GapBridges::Found Close(Orvo::Tessel::Map& map, int width) {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    map.GetSize(columns, rows);
    if (width <= 0 || columns <= 0 || rows <= 0) {
        return {};
    }
    const Orvo::Tessel::MapCell* cells = map.GetCells();
    Orvo::Tessel::ZoneLabeller labels;
    labels.Label(columns, rows, [&](std::int32_t y, auto&& emit) {
        const Orvo::Tessel::MapCell* row = cells + static_cast<std::size_t>(y) * columns;
        std::int32_t x = 0;
        // Each run is half-open: in a row of border, open, open, border, open, it emits (1, 3) and
        // (4, 5).
        while (x < columns) {
            while (x < columns && row[x].border) {
                ++x;
            }
            const std::int32_t start = x;
            while (x < columns && !row[x].border) {
                ++x;
            }
            // A row that ends in border cells leaves start at columns, and no empty run may be
            // emitted.
            if (x > start) {
                emit(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(x));
            }
        }
    });
    Orvo::Tessel::GapBridges::Found found = Orvo::Tessel::GapBridges::Find(labels, width);
    for (const Orvo::Tessel::GapBridge& bridge : found.bridges) {
        // xs and ys run in parallel: cell k of the bridge is (xs[k], ys[k]).
        for (std::size_t k = 0; k < bridge.xs.size(); ++k) {
            map.SetBorder(bridge.xs[k], bridge.ys[k]);
            map.SetColor(bridge.xs[k], bridge.ys[k], Orvo::Tessel::GapBridges::Colour);
        }
    }
    return found;
}

}  // namespace ViewerGapBridges

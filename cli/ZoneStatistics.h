// Orvo::Count::ZoneStatistics: one record per zone of a labelled map (their
// CSV form is StatisticsFile's).
//
// ForEachZone reads the zone labeller's runs once, row by row: a zone's first
// run in that order holds its first cell (zones are numbered by it), and the
// runs give its bounding box; its area is the labeller's. The records come
// out in zone order, which is the counter's order (row-major order of the
// zones' first cells), so zone k here is the k-th zone counted. Areas are
// exact whatever the colours: two zones that drew the same colour stay apart.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/Color.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Count {

struct ZoneRecord {
    std::int32_t zone = 0;  // 1 for the first zone counted
    std::int32_t firstX = 0;
    std::int32_t firstY = 0;
    std::uint64_t area = 0;  // cells
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
    Graphics::Color color;  // the zone's colour
};

class ZoneStatistics {
public:
    using Visitor = std::function<void(const ZoneRecord&)>;

    // Calls visit once per zone of the labeller's last result, in zone order;
    // colours[k] is zone k's colour (at least zone count + 1 entries). Keeps
    // 20 bytes per zone meanwhile. Answers the number of zones.
    static std::uint64_t ForEachZone(const Tessel::ZoneLabeller& labels,
                                     const std::vector<Graphics::Color>& colours,
                                     const Visitor& visit);
};

}  // namespace Orvo::Count

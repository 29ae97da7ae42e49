// Orvo::Count::ZoneStatistics: one record per zone of a counted map (their
// CSV form is StatisticsFile's).
//
// ForEachZone labels the non-border cells itself, after the count: it scans the
// cells in row-major order and, at each non-border cell not yet labelled,
// starts a new zone and walks it with an explicit stack through left, right,
// upper and lower neighbours. That is exactly the zone the counter's fill
// reaches, and the zones come out in the counter's order (row-major order of
// their first cells), so zone k here is the k-th zone counted. Areas are exact
// whatever the colours: two zones that drew the same colour stay apart.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "graphics/Color.h"
#include "map/MapCell.h"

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
    Graphics::Color color;  // the colour of the zone's first cell
};

class ZoneStatistics {
public:
    using Visitor = std::function<void(const ZoneRecord&)>;

    // Calls visit once per zone of a width x height row-major cell grid, in
    // counting order, as soon as the zone is complete (nothing is kept per
    // zone). Answers the number of zones.
    static std::uint64_t ForEachZone(const Tessel::MapCell* cells, std::int32_t width,
                                     std::int32_t height, const Visitor& visit);
};

}  // namespace Orvo::Count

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
#include "output/ZoneStatisticsCsv.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Count {

// A zone's record: the row of the statistics (output/ZoneStatisticsCsv.h).
using ZoneRecord = Output::ZoneStatisticsRow;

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

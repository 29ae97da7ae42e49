// Zone statistics from the runs of a labelled map: one pass over the runs for
// the first cells and the bounding boxes, then one record per zone.
#include "cli/ZoneStatistics.h"

#include <algorithm>
#include <stdexcept>

namespace Orvo::Count {

namespace {

struct ZoneBox {
    std::int32_t firstX = 0;
    std::int32_t firstY = -1;  // -1 until the zone's first run is met
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
};

}  // namespace

std::uint64_t ZoneStatistics::ForEachZone(const Tessel::ZoneLabeller& labels,
                                          const std::vector<Graphics::Color>& colours,
                                          const Visitor& visit) {
    const std::uint32_t zones = labels.GetZoneCount();
    if (colours.size() <= zones) {
        throw std::invalid_argument("zone statistics: fewer colours than zones");
    }
    std::vector<ZoneBox> boxes(std::size_t{zones} + 1);
    for (std::int32_t y = 0; y < labels.GetHeight(); ++y) {
        for (const auto run : labels.Runs(y)) {
            ZoneBox& box = boxes[run.zone];
            const auto start = static_cast<std::int32_t>(run.start);
            const auto last = static_cast<std::int32_t>(run.end) - 1;
            if (box.firstY < 0) {
                box = {start, y, start, last, y};
                continue;
            }
            box.minX = std::min(box.minX, start);
            box.maxX = std::max(box.maxX, last);
            box.maxY = y;
        }
    }
    for (std::uint32_t zone = 1; zone <= zones; ++zone) {
        const ZoneBox& box = boxes[zone];
        ZoneRecord record;
        record.zone = static_cast<std::int32_t>(zone);
        record.firstX = box.firstX;
        record.firstY = box.firstY;
        record.area = labels.GetZoneArea(zone);
        record.minX = box.minX;
        record.minY = box.firstY;
        record.maxX = box.maxX;
        record.maxY = box.maxY;
        record.color = colours[zone];
        visit(record);
    }
    return zones;
}

}  // namespace Orvo::Count

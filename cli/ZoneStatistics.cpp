// Zone statistics by a labelling pass of our own over the counted cells.
//
// A bit per cell marks cells already given to a zone; a cell is marked when
// it is pushed, so each cell enters the stack at most once and the stack never
// holds more than width x height positions. A cell's own position fields give
// its column and row.
//
//          (x, y-1)
//   (x-1, y)  (x, y)  (x+1, y)      the four steps of a zone walk
//          (x, y+1)
#include "cli/ZoneStatistics.h"

#include <algorithm>
#include <vector>

namespace Orvo::Count {

std::uint64_t ZoneStatistics::ForEachZone(const Tessel::MapCell* cells, std::int32_t width,
                                          std::int32_t height, const Visitor& visit) {
    std::uint64_t zones = 0;
    if (cells == nullptr || width <= 0 || height <= 0) {
        return zones;
    }
    const std::uint64_t total = std::uint64_t(width) * std::uint64_t(height);
    std::vector<std::uint64_t> marked((total + 63) / 64, 0);
    auto isMarked = [&](std::uint64_t i) { return (marked[i >> 6] >> (i & 63)) & 1u; };
    auto mark = [&](std::uint64_t i) { marked[i >> 6] |= std::uint64_t{1} << (i & 63); };
    std::vector<std::uint64_t> stack;

    for (std::uint64_t seed = 0; seed < total; ++seed) {
        if (cells[seed].border || isMarked(seed)) {
            continue;
        }
        ZoneRecord zone;
        zone.zone = static_cast<std::int32_t>(++zones);
        zone.firstX = static_cast<std::int32_t>(seed % std::uint64_t(width));
        zone.firstY = static_cast<std::int32_t>(seed / std::uint64_t(width));
        zone.minX = zone.maxX = zone.firstX;
        zone.minY = zone.maxY = zone.firstY;
        zone.color = cells[seed].color;
        mark(seed);
        stack.push_back(seed);
        while (!stack.empty()) {
            std::uint64_t i = stack.back();
            stack.pop_back();
            const std::int32_t x = cells[i].x;
            const std::int32_t y = cells[i].y;
            ++zone.area;
            zone.minX = std::min(zone.minX, x);
            zone.maxX = std::max(zone.maxX, x);
            zone.minY = std::min(zone.minY, y);
            zone.maxY = std::max(zone.maxY, y);
            auto reach = [&](std::uint64_t next) {
                if (!cells[next].border && !isMarked(next)) {
                    mark(next);
                    stack.push_back(next);
                }
            };
            if (x > 0) {
                reach(i - 1);
            }
            if (x + 1 < width) {
                reach(i + 1);
            }
            if (y > 0) {
                reach(i - std::uint64_t(width));
            }
            if (y + 1 < height) {
                reach(i + std::uint64_t(width));
            }
        }
        visit(zone);
    }
    return zones;
}

}  // namespace Orvo::Count

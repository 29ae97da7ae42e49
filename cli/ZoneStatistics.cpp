// Zone statistics by a labelling pass of our own over the counted cells.
//
// A bit per cell marks cells already given to a zone; a cell is marked when
// it is pushed, so each cell enters the stack at most once and the stack never
// holds more than width x height positions.
//
//          (x, y-1)
//   (x-1, y)  (x, y)  (x+1, y)      the four steps of a zone walk
//          (x, y+1)
#include "cli/ZoneStatistics.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Orvo::Count {

std::vector<ZoneRecord> ZoneStatistics::Collect(const Tessel::MapCell* cells, std::int32_t width,
                                                std::int32_t height) {
    std::vector<ZoneRecord> zones;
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
        zone.zone = static_cast<std::int32_t>(zones.size() + 1);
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
            auto x = static_cast<std::int32_t>(i % std::uint64_t(width));
            auto y = static_cast<std::int32_t>(i / std::uint64_t(width));
            ++zone.area;
            zone.minX = std::min(zone.minX, x);
            zone.maxX = std::max(zone.maxX, x);
            zone.minY = std::min(zone.minY, y);
            zone.maxY = std::max(zone.maxY, y);
            auto visit = [&](std::uint64_t next) {
                if (!cells[next].border && !isMarked(next)) {
                    mark(next);
                    stack.push_back(next);
                }
            };
            if (x > 0) {
                visit(i - 1);
            }
            if (x + 1 < width) {
                visit(i + 1);
            }
            if (y > 0) {
                visit(i - std::uint64_t(width));
            }
            if (y + 1 < height) {
                visit(i + std::uint64_t(width));
            }
        }
        zones.push_back(zone);
    }
    return zones;
}

bool ZoneStatistics::WriteCsv(const std::string& path, const std::vector<ZoneRecord>& zones) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"),
                                                         &std::fclose);
    if (!file) {
        return false;
    }
    bool written = std::fputs("zone,first_x,first_y,area,min_x,min_y,max_x,max_y,red,green,blue\n",
                              file.get()) >= 0;
    for (const ZoneRecord& zone : zones) {
        if (!written) {
            break;
        }
        written = std::fprintf(file.get(), "%d,%d,%d,%llu,%d,%d,%d,%d,%u,%u,%u\n", zone.zone,
                               zone.firstX, zone.firstY, static_cast<unsigned long long>(zone.area),
                               zone.minX, zone.minY, zone.maxX, zone.maxY, unsigned(zone.color.red),
                               unsigned(zone.color.green), unsigned(zone.color.blue)) > 0;
    }
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace Orvo::Count

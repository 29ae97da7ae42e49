// Orvo::Tessel::ZoneRowNumbers: runs joined to the row above as the streamed
// labeller joins them, each taking the zone of a run it touches or of its
// birth.
#include "zones/ZoneRowNumbers.h"

#include <utility>

#include "zones/PixelRuns.h"

namespace Orvo::Tessel {

ZoneRowNumbers::ZoneRowNumbers(std::int32_t mapWidth, std::vector<std::uint32_t> zones)
    : width(static_cast<std::uint32_t>(mapWidth)), birthZones(std::move(zones)) {
    if (mapWidth <= 0) {
        throw std::invalid_argument("zone row numbers: a width of at least 1 is needed");
    }
}

std::span<const ZoneRowNumbers::Run> ZoneRowNumbers::AddPixelRow(const std::uint8_t* bgra,
                                                                 BorderRule rule) {
    current.clear();
    std::size_t touching = 0;  // the first run above that may touch this run or a later one
    FindPixelRuns(bgra, width, rule, [&](std::uint32_t start, std::uint32_t end) {
        while (touching < previous.size() && previous[touching].end <= start) {
            ++touching;
        }
        // Runs above that this one touches are all of its zone: any will do.
        if (touching < previous.size() && previous[touching].start < end) {
            current.push_back({start, end, previous[touching].zone});
            return;
        }
        if (nextBirth == birthZones.size()) {
            throw Diverged();
        }
        current.push_back({start, end, birthZones[nextBirth++]});
    });
    std::swap(previous, current);
    return previous;
}

}  // namespace Orvo::Tessel

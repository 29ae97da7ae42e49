// Orvo::Tessel::ZoneBoxes: the one pass over the runs and the queries on the
// boxes (see ZoneBoxes.h).
#include "zones/ZoneBoxes.h"

#include <algorithm>
#include <stdexcept>

namespace Orvo::Tessel {

// Works in local buffers and hands them to the members only after both numbering checks pass, so
// an exception on the way leaves the boxes as Clear made them: empty.
void ZoneBoxes::Build(const ZoneLabeller& labels) {
    Clear();
    const std::uint32_t zones = labels.GetZoneCount();
    const std::int32_t rows = labels.GetHeight();
    auto madeMemory =
        std::make_unique<Memory::LargeBuffer>(std::max<std::size_t>(zones, 1) * sizeof(Box));
    Box* const made = static_cast<Box*>(madeMemory->GetData());
    // One entry more than there are rows, so that every row has a following entry to end its range
    // of zones.
    std::vector<std::uint32_t> firstZones(static_cast<std::size_t>(std::max(rows, 0)) + 1);
    std::uint32_t next = 1;  // the next zone not seen yet
    for (std::int32_t y = 0; y < rows; ++y) {
        // A row in which no zone starts gets the same number as the row after it.
        firstZones[static_cast<std::size_t>(y)] = next;
        const auto row = static_cast<std::uint32_t>(y);
        for (const auto run : labels.Runs(y)) {
            if (run.zone == next) {
                // A run's end is exclusive and the box is inclusive, hence the - 1.
                made[next - 1] = Box{run.start, run.end - 1, row};
                ++next;
                continue;
            }
            // Zone 0 would index before the array, and a number above next would widen a box not
            // yet opened.
            if (run.zone > next || run.zone == 0) {
                throw std::logic_error("zone boxes: zones not numbered by their first cells");
            }
            Box& box = made[run.zone - 1];
            box.minX = std::min(box.minX, run.start);
            box.maxX = std::max(box.maxX, run.end - 1);
            // Rows come in ascending order, so the latest row is the lowest and needs no max.
            box.maxY = row;
        }
    }
    if (next != zones + 1) {
        throw std::logic_error("zone boxes: a zone without a run");
    }
    // This closing entry, zones + 1, exceeds every valid zone, so the search in GetMinY always
    // stops inside the array.
    firstZones.back() = next;
    memory = std::move(madeMemory);
    boxes = made;
    rowFirstZone = std::move(firstZones);
    zoneCount = zones;
    width = labels.GetWidth();
    height = rows;
}

void ZoneBoxes::Clear() {
    memory.reset();
    boxes = nullptr;
    rowFirstZone = {};
    // With no zones IsZone rejects every number, so no query reads the null boxes.
    zoneCount = 0;
    width = 0;
    height = 0;
}

std::int32_t ZoneBoxes::GetMinX(std::uint32_t zone) const {
    return IsZone(zone) ? static_cast<std::int32_t>(boxes[zone - 1].minX) : 0;
}

std::int32_t ZoneBoxes::GetMaxX(std::uint32_t zone) const {
    return IsZone(zone) ? static_cast<std::int32_t>(boxes[zone - 1].maxX) : 0;
}

std::int32_t ZoneBoxes::GetMaxY(std::uint32_t zone) const {
    return IsZone(zone) ? static_cast<std::int32_t>(boxes[zone - 1].maxY) : 0;
}

std::int32_t ZoneBoxes::GetMinY(std::uint32_t zone) const {
    if (!IsZone(zone)) {
        return 0;
    }
    // The last row whose first zone is at most this one.
    const auto after = std::upper_bound(rowFirstZone.begin(), rowFirstZone.end(), zone);
    // With entries 1, 1, 1, 1, 3, 3, 4, zone 2 stops at index 4 and gives row 3; zone 3 stops at
    // index 6 and gives row 5.
    return static_cast<std::int32_t>(after - rowFirstZone.begin()) - 1;
}

bool ZoneBoxes::TouchesEdge(std::uint32_t zone) const {
    if (!IsZone(zone)) {
        return false;
    }
    const Box& box = boxes[zone - 1];
    // The top row comes last because it alone costs a binary search.
    return box.minX == 0 || box.maxX + 1 == static_cast<std::uint32_t>(width) ||
           box.maxY + 1 == static_cast<std::uint32_t>(height) || GetMinY(zone) == 0;
}

std::int32_t ZoneBoxes::FindFirstX(const ZoneLabeller& labels, std::uint32_t zone) const {
    if (!IsZone(zone)) {
        return -1;
    }
    // The result can lie right of GetMinX, as a zone may spread further left in lower rows.
    const std::int32_t y = GetMinY(zone);
    const auto run = std::find_if(labels.RowBegin(y), labels.RowEnd(y),
                                  [zone](const ZoneLabeller::Run& r) { return r.zone == zone; });
    return run != labels.RowEnd(y) ? static_cast<std::int32_t>(run->start) : -1;
}

// Needs no built boxes, but relies on the same numbering by first cells: the run that equals next
// is its zone's first.
void ZoneBoxes::FirstColumns(const ZoneLabeller& labels, std::vector<std::int32_t>& columns) {
    columns.resize(labels.GetZoneCount());
    std::uint32_t next = 1;
    for (std::int32_t y = 0; y < labels.GetHeight(); ++y) {
        for (const auto run : labels.Runs(y)) {
            if (run.zone == next) {
                columns[next - 1] = static_cast<std::int32_t>(run.start);
                ++next;
            }
        }
    }
}

std::size_t ZoneBoxes::GetMemoryBytes() const {
    // Counts the closing row entry too; after Clear the sum is 0.
    return std::size_t{zoneCount} * sizeof(Box) + rowFirstZone.size() * sizeof(std::uint32_t);
}

}  // namespace Orvo::Tessel

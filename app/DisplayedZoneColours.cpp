// DisplayedZoneColours: the count's colours and the neighbour-distinct ones
// (see DisplayedZoneColours.h).
#include "app/DisplayedZoneColours.h"

#include <new>
#include <optional>

#include "error/WorkProgress.h"
#include "map/Map.h"
#include "memory/LargeBuffer.h"
#include "zones/DistinctColouring.h"

namespace {

// The map's labels, one per cell, in a buffer of its own.
class CellLabels {
public:
    // The buffer is sized and allocated before the body runs, so WriteZoneLabels finds room for
    // one label per cell.
    explicit CellLabels(const Orvo::Tessel::Map& map) : buffer(Bytes(map)) {
        if (!map.WriteZoneLabels(Get())) {
            throw std::bad_alloc();  // not reached: callers check for labels
        }
    }
    std::uint32_t* Get() const { return static_cast<std::uint32_t*>(buffer.GetData()); }

private:
    static std::size_t Bytes(const Orvo::Tessel::Map& map) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        map.GetSize(width, height);
        // Widened before multiplying: 50000 by 50000 cells is 2500000000, more than a 32-bit int
        // holds.
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
               sizeof(std::uint32_t);
    }
    Orvo::Memory::LargeBuffer buffer;
};

std::uint32_t ZoneCountOf(const Orvo::Tessel::Map& map) {
    std::int32_t count = 0;
    map.GetZoneCount(count);
    return static_cast<std::uint32_t>(count);
}

}  // namespace

// Must run while the map still carries the count's colours, since it reads them from the map. A
// cancel during ComputeDistinct leaves them kept and distinctShown false, matching the unpainted
// map.
void DisplayedZoneColours::Capture(Orvo::Tessel::Map& map, bool distinct) {
    Clear();
    if (!map.GetZoneColours(counted) || !distinct) {
        return;
    }
    // The passes, each a part of the progress of the step that asks.
    using Orvo::Error::ScopedWorkPart;
    using Orvo::Error::WorkStage;
    {
        const ScopedWorkPart part(WorkStage::Counting, 0, 2);
        ComputeDistinct(map);
    }
    const ScopedWorkPart part(WorkStage::Counting, 1, 2);
    map.RepaintZones(distinctColours);
    distinctShown = true;
}

bool DisplayedZoneColours::Prepare(const Orvo::Tessel::Map& map, bool distinct) {
    if (!map.HasZoneLabels() || ZoneCountOf(map) != counted.size()) {
        return false;
    }
    // Equal sizes mean the distinct colours are already known, as Clear empties both lists. With
    // no zones both sizes are 0 and nothing is computed.
    if (distinct && distinctColours.size() != counted.size()) {
        ComputeDistinct(map);
    }
    return true;
}

bool DisplayedZoneColours::Apply(Orvo::Tessel::Map& map, bool distinct) {
    // Costs little when the caller has run Prepare before: the colours are then ready and only the
    // repaint remains.
    if (!Prepare(map, distinct)) {
        return false;
    }
    if (!map.RepaintZones(distinct ? distinctColours : counted)) {
        return false;
    }
    // Set only after the repaint succeeded, because the window resets its menu check from this
    // flag after a cancel.
    distinctShown = distinct;
    return true;
}

void DisplayedZoneColours::Clear() {
    counted.clear();
    distinctColours.clear();
    distinctShown = false;
}

void DisplayedZoneColours::ComputeDistinct(const Orvo::Tessel::Map& map) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    map.GetSize(width, height);
    // Three passes, each a third of the progress of the step that asks.
    using Orvo::Error::ScopedWorkPart;
    using Orvo::Error::WorkStage;
    // Optional, so that the labels are made inside the block that measures their progress and
    // still outlive it; the adjacency below likewise.
    std::optional<CellLabels> labels;
    {
        const ScopedWorkPart part(WorkStage::Counting, 0, 3);
        labels.emplace(map);
    }
    std::optional<Orvo::Tessel::ZoneAdjacency> adjacency;
    {
        const ScopedWorkPart part(WorkStage::Counting, 1, 3);
        adjacency.emplace(Orvo::Tessel::DistinctColouring::NeighboursOf(labels->Get(), width,
                                                                        height, ZoneCountOf(map)));
    }
    const ScopedWorkPart part(WorkStage::Counting, 2, 3);
    // Assigned last: an exception in an earlier pass leaves the list as it was, and the next
    // Prepare computes it again.
    distinctColours = Orvo::Tessel::DistinctColouring::Colours(*adjacency);
}

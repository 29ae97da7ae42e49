// Orvo::Tessel::StreamedAdjacency: rows of births written as labels, three
// at a time, through the pairs' gatherer; births made zones at the end.
#include "zones/StreamedAdjacency.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Orvo::Tessel {

namespace {

// Labels are births + 1, so that 0 stays the border.
constexpr std::uint32_t LargestLabel = std::numeric_limits<std::uint32_t>::max();

// Checked before the conversion, since a negative width would turn into a huge unsigned size for
// the label rows.
std::size_t CheckedWidth(std::int32_t width) {
    if (width <= 0) {
        throw std::invalid_argument("streamed adjacency: a width of at least 1 is needed");
    }
    return static_cast<std::size_t>(width);
}

}  // namespace

// The members are built in the order of their declaration, so labels and pairs can rely on the
// checked width.
StreamedAdjacency::StreamedAdjacency(std::int32_t mapWidth)
    : width(CheckedWidth(mapWidth)),
      labels(3 * width, 0),
      pairs(width, width, AdjacencyPairs::Labels::Provisional) {}

void StreamedAdjacency::AddRow(std::span<const StreamedLabeller::BirthRun> runs) {
    if (finished) {
        throw std::logic_error("streamed adjacency: a row after the end of the map");
    }
    std::uint32_t* row = Row(rows);
    std::uint32_t x = 0;
    for (const StreamedLabeller::BirthRun& run : runs) {
        if (run.birth >= LargestLabel) {
            throw std::length_error("streamed adjacency: too many births");
        }
        // The buffer still holds the row from three rows ago, so the gaps must be cleared too. At
        // width 7, runs [1, 3) of birth 0 and [4, 6) of birth 3 give 0 1 1 0 4 4 0.
        std::fill(row + x, row + run.start, 0u);
        std::fill(row + run.start, row + run.end, static_cast<std::uint32_t>(run.birth + 1));
        x = run.end;
    }
    std::fill(row + x, row + width, 0u);
    // Row y - 1 can be passed now that y is written. Writing y replaced row y - 3, last needed as
    // the row above y - 2, which was passed when y - 1 came.
    if (rows > 0) {
        PassRow(rows - 1, true);
    }
    ++rows;
}

void StreamedAdjacency::PassRow(std::int64_t y, bool below) {
    pairs.AddRow(y > 0 ? Row(y - 1) : nullptr, Row(y), below ? Row(y + 1) : nullptr, LargestLabel);
}

ZoneAdjacency StreamedAdjacency::Finish(std::span<const std::uint32_t> birthZones,
                                        std::uint32_t zoneCount) {
    if (finished) {
        throw std::logic_error("streamed adjacency: finished twice");
    }
    finished = true;
    // The last row never got a row below, so it is still to be passed, and this must come before
    // the births are resolved to zones.
    if (rows > 0) {
        PassRow(rows - 1, false);
    }
    labels = {};
    pairs.Resolve(birthZones);
    return pairs.Finish(zoneCount);
}

std::size_t StreamedAdjacency::GetBytes() const {
    return labels.capacity() * sizeof(std::uint32_t) + pairs.GetBytes();
}

}  // namespace Orvo::Tessel

// Orvo::Tessel::ZoneAdjacency: the labelled map's rows through the pairs'
// gatherer (AdjacencyPairs), then their sort.
#include "zones/ZoneAdjacency.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "error/WorkProgress.h"
#include "memory/LargeBuffer.h"
#include "zones/AdjacencyPairs.h"

namespace Orvo::Tessel {

namespace {

// Rows between two checks for cancellation.
constexpr std::size_t RowsPerCheck = 64;

}  // namespace

ZoneAdjacency::ZoneAdjacency(const std::uint32_t* labels, std::int32_t width, std::int32_t height,
                             std::uint32_t zones)
    : zoneCount(zones) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("zone adjacency: negative size");
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (w == 0 || h == 0) {
        return;
    }
    if (labels == nullptr) {
        throw std::invalid_argument("zone adjacency: no labels");
    }
    // One entry per border cell is enough for a map of lines between two
    // zones and more than enough for most others, and a zone rarely has
    // more than eight entries; the array doubles when it must. Memory
    // allocated whole costs a tenth of memory touched page by page.
    const auto borderCells = static_cast<std::size_t>(std::count(labels, labels + w * h, 0u));
    AdjacencyPairs entries(w, std::min(borderCells, 8 * static_cast<std::size_t>(zoneCount)),
                           AdjacencyPairs::Labels::Final);
    // The pass over the rows is the first half of the progress, the sort the
    // second.
    {
        const Error::ScopedWorkPart part(Error::WorkStage::Counting, 0, 2);
        for (std::size_t y = 0; y < h; ++y) {
            if (y % RowsPerCheck == 0) {
                Error::ReportWork(Error::WorkStage::Counting, y, h);
                Error::ThrowIfWorkCancelled();
            }
            const std::uint32_t* row = labels + y * w;
            entries.AddRow(y > 0 ? row - w : nullptr, row, y + 1 < h ? row + w : nullptr,
                           zoneCount);
        }
    }
    const Error::ScopedWorkPart part(Error::WorkStage::Counting, 1, 2);
    *this = entries.Finish(zoneCount);
}

ZoneAdjacency::ZoneAdjacency(ZoneAdjacency&& other) noexcept
    : zoneCount(std::exchange(other.zoneCount, 0)),
      pairs(std::exchange(other.pairs, nullptr)),
      pairCount(std::exchange(other.pairCount, 0)),
      pairBytes(std::exchange(other.pairBytes, 0)) {}

ZoneAdjacency& ZoneAdjacency::operator=(ZoneAdjacency&& other) noexcept {
    if (this != &other) {
        Release();
        zoneCount = std::exchange(other.zoneCount, 0);
        pairs = std::exchange(other.pairs, nullptr);
        pairCount = std::exchange(other.pairCount, 0);
        pairBytes = std::exchange(other.pairBytes, 0);
    }
    return *this;
}

ZoneAdjacency::~ZoneAdjacency() {
    Release();
}

void ZoneAdjacency::Release() {
    if (pairs != nullptr) {
        Memory::LargeBuffer::Free(pairs, pairBytes);
    }
    pairs = nullptr;
    pairCount = 0;
    pairBytes = 0;
}

}  // namespace Orvo::Tessel

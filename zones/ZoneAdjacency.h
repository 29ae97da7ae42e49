// Orvo::Tessel::ZoneAdjacency: which zones of a labelled map face each other
// across a border, and along how many border cells.
//
// Input: one label per pixel, row-major, 0 for a border pixel and 1..N for
// the zones (the numbering of the zone count). Two zones are neighbours when
// some border cell has both among its eight surrounding cells:
//
//     a a a          a # b
//     # # #          # # #     the middle cell makes a-b neighbours in both;
//     b b b          c # d     on the right also a-c, a-d, b-c, b-d, c-d
//
// so zones that meet only at the corner of a border crossing are neighbours
// too. The length of a pair's shared border is the number of border cells
// that have both zones among their eight neighbours. Cells outside the
// picture count as nothing.
//
// How it works, in time linear in pixels: the rows pass through
// AdjacencyPairs, which emits every pair of distinct zones around each border
// cell, merging a straight or diagonal line of one pair into one entry (on
// the grid of 921,600 zones there are as many entries as final pairs, but
// two). The entries are then bucketed by their first zone (a counting sort
// over the zone numbers), each bucket is sorted by its second zone and equal
// pairs are summed. Buffers are huge-page memory allocated whole
// (LargeBuffer), sized first by the number of border cells: on this kind of
// machine fresh pages, not the arithmetic, are the cost. The streamed count
// feeds the same gatherer with its rows (StreamedAdjacency).
//
// The long pass checks for cancellation every few rows (error/WorkProgress.h).
//
// Contents:
//   ZonePair        two zones that touch
//   ZoneAdjacency   every pair of a labelled map
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Orvo::Tessel {

// Two neighbouring zones, first < second, and the number of border cells
// that have both among their eight neighbours (at least 1).
struct ZonePair {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint64_t borderCells = 0;

    friend bool operator==(const ZonePair&, const ZonePair&) = default;
};

class ZoneAdjacency {
public:
    // An adjacency without zones or pairs.
    ZoneAdjacency() = default;
    // The adjacency of a width x height label array whose zones are numbered
    // 1..zoneCount. Throws std::invalid_argument for a negative side, for no
    // labels when there are pixels, and for a label above zoneCount among
    // two or more zones around a border cell (where labels become pairs);
    // std::bad_alloc when memory runs out;
    // Error::WorkCancelled when the calling thread's work is cancelled.
    ZoneAdjacency(const std::uint32_t* labels, std::int32_t width, std::int32_t height,
                  std::uint32_t zoneCount);
    ZoneAdjacency(ZoneAdjacency&& other) noexcept;
    ZoneAdjacency& operator=(ZoneAdjacency&& other) noexcept;
    ZoneAdjacency(const ZoneAdjacency&) = delete;
    ZoneAdjacency& operator=(const ZoneAdjacency&) = delete;
    ~ZoneAdjacency();

    std::uint32_t GetZoneCount() const { return zoneCount; }
    // Every neighbouring pair once, sorted by first, then second.
    std::span<const ZonePair> GetPairs() const { return {pairs, pairCount}; }

private:
    friend class AdjacencyPairs;  // hands its sorted pairs over
    void Release();

    std::uint32_t zoneCount = 0;
    ZonePair* pairs = nullptr;
    std::size_t pairCount = 0;
    std::size_t pairBytes = 0;  // the size of the buffer holding pairs
};

}  // namespace Orvo::Tessel

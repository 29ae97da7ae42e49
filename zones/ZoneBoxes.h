// Orvo::Tessel::ZoneBoxes: every zone's bounding box, made from a zone
// labeller's runs in one pass, kept in 12 bytes per zone and 4 per row.
//
// Zones are numbered by their first cell in row-major order, so in a walk
// over the runs row by row each zone appears first as the next number not
// seen yet. That first run opens the zone's box; later runs widen it and move
// its bottom down:
//
//     row 3:  ..111...222..      zone 1 first seen in row 3 (minY 3),
//     row 4:  .11111..222..      zone 2 too; both boxes grow as rows follow
//     row 5:  ...111.....3.      zone 3 opens in row 5
//
// A zone's top row is not stored: the zones that start in row y are the
// numbers [rowFirstZone[y], rowFirstZone[y + 1]), one number per row, and the
// top row of zone z is found by a binary search among them. Left, right and
// bottom are stored per zone. The first cell's column is the start of the
// zone's first run in its top row: found on demand in that row's runs, or
// for every zone at once by FirstColumns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "memory/LargeBuffer.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Tessel {

class ZoneBoxes {
public:
    // Reads the runs of the labeller's last result; throws std::bad_alloc
    // (the boxes are then empty) and std::logic_error for runs that are not
    // numbered in the order of their zones' first cells.
    void Build(const ZoneLabeller& labels);
    void Clear();

    std::uint32_t GetZoneCount() const { return zoneCount; }
    std::int32_t GetWidth() const { return width; }
    std::int32_t GetHeight() const { return height; }
    // The box of zone 1..N, inclusive on every side; any other number gives 0.
    std::int32_t GetMinX(std::uint32_t zone) const;
    std::int32_t GetMinY(std::uint32_t zone) const;
    std::int32_t GetMaxX(std::uint32_t zone) const;
    std::int32_t GetMaxY(std::uint32_t zone) const;
    // Whether any cell of the zone lies in the grid's first or last row or
    // column.
    bool TouchesEdge(std::uint32_t zone) const;
    // The column of the zone's first cell, from the runs of its top row
    // (labels must be those the boxes were built from); -1 for no zone.
    std::int32_t FindFirstX(const ZoneLabeller& labels, std::uint32_t zone) const;
    // The column of every zone's first cell, zone z's at columns[z - 1], in
    // one pass over the runs.
    static void FirstColumns(const ZoneLabeller& labels, std::vector<std::int32_t>& columns);

    // Bytes kept: 12 per zone, 4 per row.
    std::size_t GetMemoryBytes() const;

private:
    struct Box {
        std::uint32_t minX;
        std::uint32_t maxX;
        std::uint32_t maxY;
    };
    bool IsZone(std::uint32_t zone) const { return zone >= 1 && zone <= zoneCount; }

    // Zone z's at boxes[z - 1], in a large buffer (huge pages: a first
    // touch of fresh 4 KiB pages would cost more than the pass itself).
    std::unique_ptr<Memory::LargeBuffer> memory;
    Box* boxes = nullptr;
    std::vector<std::uint32_t> rowFirstZone;
    std::uint32_t zoneCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

}  // namespace Orvo::Tessel

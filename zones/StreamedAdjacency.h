// Orvo::Tessel::StreamedAdjacency: the adjacency of a map counted a row at a
// time (StreamedLabeller), equal to ZoneAdjacency's on the same map, without
// a label per pixel and without reading the map twice.
//
// Each row arrives as the labeller's runs with the births of their zones'
// labels at that row (SetRowSink). The rows are written, three at a time,
// as labels (birth + 1, border cells 0) and passed to the same gatherer as
// the whole map's (AdjacencyPairs), a row once the row below it is in:
//
//     row y - 1   . 1 1 0 4 4 .      births of the zones above
//     row y       . 1 1 0 4 4 .      <- its border cells are looked at
//     row y + 1   . 1 0 0 0 4 .      now that this one has come
//
// Births are provisional: two labels born apart may merge rows later (the
// arms of a U), so a border cell between them is then no border between
// zones. The gatherer also keeps the labels of each cell with three or more
// births around it, and once the map is read (Finish) each birth takes its
// zone number from the labeller (TakeBirthZones), the pairs are counted in
// zones and the cells whose births became fewer zones corrected.
//
// Memory: three rows of labels and the gatherer's columns (20 bytes a
// column), and the entries, as many as the whole map's gatherer makes (16
// bytes each, about as many as the map's pairs of zones), plus the junction
// cells of three or more births (16 to 36 bytes each); the sort at the end
// adds 8 bytes a zone and a copy of the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zones/AdjacencyPairs.h"
#include "zones/StreamedLabeller.h"
#include "zones/ZoneAdjacency.h"

namespace Orvo::Tessel {

class StreamedAdjacency {
public:
    // What a map `width` cells wide holds per column.
    static constexpr std::size_t BytesPerColumn = 3 * sizeof(std::uint32_t) + sizeof(std::size_t);

    // A map `width` cells wide (at least 1).
    explicit StreamedAdjacency(std::int32_t width);

    // The next row from the top: its runs with their births, as the
    // labeller's row sink gives them. Throws std::length_error for a birth
    // beyond 32-bit labels.
    void AddRow(std::span<const StreamedLabeller::BirthRun> runs);

    // Once the labeller has finished: the zone of each birth
    // (StreamedLabeller::TakeBirthZones) and the number of zones. Throws
    // std::invalid_argument when a birth has no zone, std::logic_error the
    // second time; no row may follow.
    ZoneAdjacency Finish(std::span<const std::uint32_t> birthZones, std::uint32_t zoneCount);

    // The bytes held now.
    std::size_t GetBytes() const;

private:
    std::uint32_t* Row(std::int64_t y) {
        return labels.data() + static_cast<std::size_t>(y % 3) * width;
    }
    // Looks at row y's border cells, with the row below when there is one.
    void PassRow(std::int64_t y, bool below);

    std::size_t width;
    std::vector<std::uint32_t> labels;  // rows y % 3
    std::int64_t rows = 0;
    bool finished = false;
    AdjacencyPairs pairs;
};

}  // namespace Orvo::Tessel

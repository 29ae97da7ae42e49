// Orvo::Tessel::AdjacencyPairs: the pairs of zones met around border cells,
// gathered a row at a time, before ZoneAdjacency sorts and sums them.
//
// Fed three rows of labels at a time (the row whose border cells are looked
// at, and the rows above and below it, absent at the picture's edges), it
// finds the distinct labels among the eight neighbours of each border cell
// (label 0) and keeps an entry per pair of them with a count of 1, merged on
// the way into the entry of the same pair touched just before in the row or
// by a cell of the row above in the same or the next column: a straight or
// diagonal line between two zones stays one entry, not one per cell.
//
// The labels are final zone numbers (a labelled map), or provisional ones
// that may later turn out to name the same zone (a streamed labelling: the
// labels of its births). Provisional pairs are counted alike, and entries
// whose two labels become one zone are dropped, but a cell with three or
// more labels around it is also kept as the group of its labels: if two of
// them become one zone, the cell counted some pair of zones more than once,
// and Resolve takes the excess back once every label's zone is known.
//
// Memory: the entries (16 bytes each, in huge-page memory that doubles when
// it must), 8 bytes a column for the entries last touched, and the groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zones/ZoneAdjacency.h"

namespace Orvo::Tessel {

class AdjacencyPairs {
public:
    // Are a cell's labels final zones, or births of a streamed labelling?
    enum class Labels { Final, Provisional };

    // Pairs of a map `width` cells wide, room made for about
    // `expectedEntries` entries.
    AdjacencyPairs(std::size_t width, std::size_t expectedEntries, Labels kind);
    AdjacencyPairs(const AdjacencyPairs&) = delete;
    AdjacencyPairs& operator=(const AdjacencyPairs&) = delete;
    ~AdjacencyPairs();

    // The border cells of `row`, between `up` and `down` (null at the top
    // and bottom of the picture), each width labels. Rows come from the top.
    // Final labels above `largestLabel` around a border cell with two or
    // more zones throw std::invalid_argument.
    void AddRow(const std::uint32_t* up, const std::uint32_t* row, const std::uint32_t* down,
                std::uint32_t largestLabel);

    // Provisional labels only, once every row is in: label L (1 and up) is
    // zone zoneOf[L - 1]. Entries whose two labels are one zone are dropped;
    // the groups whose labels became fewer zones correct the counts.
    // Throws std::invalid_argument for a label beyond zoneOf.
    void Resolve(std::span<const std::uint32_t> zoneOf);

    // Sorts the entries by first zone, then second, and sums equal pairs
    // (zones 1..zoneCount), then hands them over; the gatherer is empty
    // afterwards.
    ZoneAdjacency Finish(std::uint32_t zoneCount);

    // Entries kept, and the labels of the groups kept (provisional labels).
    std::size_t GetEntries() const { return size; }
    std::size_t GetGroupLabels() const { return groups.size(); }
    // The bytes held now: entries' buffer, columns and groups.
    std::size_t GetBytes() const;

private:
    std::size_t Append(std::uint32_t first, std::uint32_t second);
    // Counts one cell's pair (a < b), into a recent entry or a new one.
    void Count(std::uint32_t a, std::uint32_t b, std::size_t* column);
    void SortAndMerge(std::uint32_t zoneCount);

    Labels kind;
    ZonePair* entries = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
    // The entry last touched by the border cell of each column, shifted by
    // one so that the columns either side of the picture exist.
    std::vector<std::size_t> columnLast;
    std::size_t last = 0;
    std::size_t beforeLast = 0;
    // Groups of three or more provisional labels: a count, then the labels.
    std::vector<std::uint32_t> groups;
};

}  // namespace Orvo::Tessel

// Orvo::Tessel::ZoneLabeller: numbers the zones of a grid in one pass over
// its rows.
//
// A zone is a 4-connected region of open cells (cells that are not border
// cells). The labeller reads the grid once, row by row, and cuts each row
// into runs of open cells. A run touches a run of the row above when their
// columns overlap ('o' open, '#' border):
//
//     row y-1:   ##oooo#####ooo#####
//     row y  :   #####ooooooo#######   the run of row y joins both runs above
//
// Every run is a node of a union-find forest; a run that touches runs above
// joins their trees, and a tree's root is always its smallest run number.
// Runs are numbered in row-major order of their first cells, so the root of
// a zone's tree is the run holding the zone's first cell in row-major order.
// One pass over the runs in order then gives the zones their numbers 1..N in
// the order of their first cells: the order in which a scan for the first
// unfilled cell finds the seeds of the zone fill.
//
// The result is kept as runs per row in eight bytes each: the run's first
// column and its zone. Its end is the next entry's start (or the width at
// the row's end), less the border cells after it (0, 1 or 2) kept in the
// start's two top bits; three border cells or more after a run are an entry
// of their own (zone Gap). Every run is thus one entry, or two entries for
// four cells or more: at most four bytes per cell (a row of alternating
// cells), never more than a 32-bit label per cell. Grids wider than 2^30
// cells are refused. From
// the runs come the label of any cell (a binary search in its row), every
// zone's area, and, for whoever needs them, the labels of every cell written
// out as one 32-bit number per cell (0 for border cells). While labelling,
// the runs of the row above and of the current row are also kept with their
// ends, a few bytes per column.
//
// Two inputs: a map's state bytes (open when the byte is 0) and raw decoded
// pixels of four bytes (blue, green, red, alpha; a border pixel has red,
// green and blue 0, or all at most the threshold of a BorderRule given). Any other input goes
// through Label with a test of one row's cells.
//
// The labelling reports its rows as counting progress and stops with
// WorkCancelled when the work is cancelled (error/WorkProgress.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

#include "error/WorkProgress.h"
#include "zones/BorderRule.h"

namespace Orvo::Tessel {

class ZoneLabeller {
public:
    ZoneLabeller() = default;
    ZoneLabeller(const ZoneLabeller&) = delete;
    ZoneLabeller& operator=(const ZoneLabeller&) = delete;
    ~ZoneLabeller() { Clear(); }

    // A run of open cells of one row: columns [start, end), all in `zone`.
    struct Run {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t zone;
    };

    // One stored entry (see the file's header).
    struct Entry {
        std::uint32_t start;  // the border cells after the run (0-2) above GapShift
        std::uint32_t zone;   // while labelling the parent run; Gap
    };
    static constexpr unsigned GapShift = 30;
    static constexpr std::uint32_t StartMask = (std::uint32_t{1} << GapShift) - 1;
    // The widest grid labelled (wider ones throw std::bad_alloc).
    static constexpr std::int32_t MaxWidth = std::int32_t{1} << GapShift;
    static constexpr std::uint32_t Gap = std::numeric_limits<std::uint32_t>::max();

    // The runs of a row, left to right, given as Run values.
    class RunIterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Run;
        using difference_type = std::ptrdiff_t;
        using reference = Run;
        struct Pointer {
            Run run;
            const Run* operator->() const { return &run; }
        };
        using pointer = Pointer;

        RunIterator() = default;
        RunIterator(const Entry* entry, const Entry* rowLast, std::uint32_t rowWidth)
            : at(entry), rowEnd(rowLast), width(rowWidth) {}
        Run operator*() const {
            const std::uint32_t next = at + 1 != rowEnd ? at[1].start & StartMask : width;
            return Run{at->start & StartMask, next - (at->start >> GapShift), at->zone};
        }
        Pointer operator->() const { return Pointer{**this}; }
        RunIterator& operator++() {
            // A gap entry always follows a run.
            ++at;
            if (at != rowEnd && at->zone == Gap) {
                ++at;
            }
            return *this;
        }
        RunIterator operator++(int) {
            RunIterator before = *this;
            ++*this;
            return before;
        }
        RunIterator& operator--() {
            --at;
            if (at->zone == Gap) {
                --at;
            }
            return *this;
        }
        RunIterator operator--(int) {
            RunIterator before = *this;
            --*this;
            return before;
        }
        bool operator==(const RunIterator& other) const { return at == other.at; }

    private:
        const Entry* at = nullptr;
        const Entry* rowEnd = nullptr;
        std::uint32_t width = 0;
    };

    // Labels a grid of state bytes, row-major without padding: a cell is open
    // when its byte is 0. Answers the number of zones.
    std::uint32_t LabelStates(const std::uint8_t* states, std::int32_t width, std::int32_t height);

    // Labels decoded pixels of four bytes each (blue, green, red, alpha),
    // rows `stride` bytes apart (at least width * 4): a pixel is open unless
    // the rule takes it as a border (by default: its red, green and blue are
    // all 0). Answers the number of zones.
    std::uint32_t LabelPixels(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              std::size_t stride, BorderRule rule = BorderRule());
    // The same, adding to darkPixels on the way the zone pixels whose red,
    // green and blue are all at most darkLimit (FindPixelRunsCountingDark):
    // the pixels are read once for both.
    std::uint32_t LabelPixels(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              std::size_t stride, BorderRule rule, std::uint8_t darkLimit,
                              std::uint64_t& darkPixels);

    // Labels any grid: findRuns(y, emit) calls emit(start, end) for every run
    // of open cells of row y, left to right, end exclusive.
    template <typename FindRuns>
    std::uint32_t Label(std::int32_t width, std::int32_t height, FindRuns&& findRuns);

    // Labels a grid that arrives a row at a time (a picture read row by row
    // and never held whole): BeginRows, AddPixelRow once per row from the
    // top, then FinishRows, which answers the number of zones. The result is
    // the one LabelPixels gives for the same rows and rule; until FinishRows
    // the labeller holds no result. Throws std::logic_error for a row beyond
    // the height or FinishRows before the last row, std::bad_alloc.
    void BeginRows(std::int32_t width, std::int32_t height);
    void AddPixelRow(const std::uint8_t* bgra, BorderRule rule = BorderRule());
    // AddPixelRow, adding the row's dark zone pixels to darkPixels as
    // LabelPixels does.
    void AddPixelRow(const std::uint8_t* bgra, BorderRule rule, std::uint8_t darkLimit,
                     std::uint64_t& darkPixels);
    std::uint32_t FinishRows();

    // The result of the last labelling.
    std::int32_t GetWidth() const { return width; }
    std::int32_t GetHeight() const { return height; }
    std::uint32_t GetZoneCount() const { return zoneCount; }
    // The zone of cell (x, y): 1..N, or 0 for a border cell or a cell
    // outside the grid.
    std::uint32_t GetZoneAt(std::int32_t x, std::int32_t y) const;
    // The number of cells of zone 1..N; 0 for any other number.
    std::uint64_t GetZoneArea(std::uint32_t zone) const;
    // The runs of row y, left to right ([first, last)).
    RunIterator RowBegin(std::int32_t y) const {
        return {entries + rowStarts[y], entries + rowStarts[y + 1], std::uint32_t(width)};
    }
    RunIterator RowEnd(std::int32_t y) const {
        const Entry* end = entries + rowStarts[y + 1];
        return {end, end, std::uint32_t(width)};
    }
    // The runs of row y for a range-for; each comes as a Run value (copy it
    // once rather than reading it through the iterator in an inner loop).
    struct RowRuns {
        RunIterator first;
        RunIterator last;
        RunIterator begin() const { return first; }
        RunIterator end() const { return last; }
    };
    RowRuns Runs(std::int32_t y) const { return {RowBegin(y), RowEnd(y)}; }
    // Between BeginRows and FinishRows: the runs of row y, one of the rows
    // added so far (their zones are not yet known: each Run's zone is
    // meaningless there).
    RowRuns RunsAdded(std::int32_t y) const {
        const auto w = static_cast<std::uint32_t>(labellingWidth);
        const Entry* first = entries + rowStarts[static_cast<std::size_t>(y)];
        const Entry* last = entries + rowStarts[static_cast<std::size_t>(y) + 1];
        return {RunIterator(first, last, w), RunIterator(last, last, w)};
    }
    std::int32_t GetRowsAdded() const { return rowsDone; }
    // The runs of row y from the first that ends after column x (a binary
    // search).
    RunIterator RowFrom(std::int32_t y, std::uint32_t x) const;
    // Writes one label per cell, row-major, rows `rowLength` labels apart (at
    // least the width): the cell's zone, 0 for a border cell.
    void WriteLabels(std::uint32_t* labels, std::size_t rowLength) const;

    // Bytes the result takes (entries, row starts, areas); the buffers may
    // reserve more address space than that, untouched.
    std::size_t GetMemoryBytes() const;
    // Forgets the result and frees its memory (a new labelling reuses the
    // memory of the previous one).
    void Clear();

    // Rows between two progress reports and cancellation checks.
    static constexpr std::int32_t RowsPerReport = 64;

private:
    // The root of run i's tree; halves the path on the way.
    std::uint32_t FindRoot(std::uint32_t i) {
        while (entries[i].zone != i) {
            entries[i].zone = entries[entries[i].zone].zone;
            i = entries[i].zone;
        }
        return i;
    }
    // A run with its end and its entry, while labelling.
    struct Span {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t entry;
    };
    // Appends an entry; the buffer was reserved for the most a grid of the
    // size can need.
    void AddEntry(std::uint32_t start, std::uint32_t zone) {
        entries[entryCount++] = Entry{start, zone};
    }
    // Records how the run `last` of the current row ends: at `next` (the
    // next run's start or the width), one before it, or before a gap.
    void CloseRun(const Span& last, std::uint32_t next);
    // The steps of a labelling: the buffers of the previous result kept for
    // this one; a run of the current row joined to the runs above it; the
    // end of a row; the zones numbered once every row has its runs.
    void StartLabelling(std::int32_t newWidth, std::int32_t newHeight);
    void BeginRow();
    void JoinRun(std::uint32_t start, std::uint32_t end);
    void EndRow();
    void EndLabelling();
    // Gives the runs their zones and the zones their areas.
    void NumberZones();
    // Reserves the entries for a grid of the size (address space only).
    void ReserveEntries(std::int32_t newWidth, std::int32_t newHeight);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t zoneCount = 0;
    // While labelling, a run's zone field holds its parent in the forest
    // (never a later run); afterwards it holds the run's zone. The entries
    // live in one buffer reserved from the bound of the grid's size
    // (Memory::LargeBuffer::Reserve): only the pages written are taken.
    Entry* entries = nullptr;
    std::size_t entryCount = 0;
    std::size_t entryBytes = 0;
    // Row y's entries are entries[rowStarts[y]] to entries[rowStarts[y + 1]]
    // (excluded).
    std::vector<std::size_t> rowStarts;
    // The zones' areas in a byte each, index 0 unused (a map of many zones
    // has mostly small ones): a zone of
    // Overflowed cells or more has that value there and its area in
    // largeAreas, one entry per such zone (at most one per Overflowed
    // cells).
    static constexpr std::uint8_t Overflowed = 255;
    std::vector<std::uint8_t> smallAreas;
    std::unordered_map<std::uint32_t, std::uint64_t> largeAreas;
    // While labelling: the size being labelled, the rows done, the runs of
    // the row above and of the current one, and the first run above that a
    // later run of the current row can still touch.
    std::int32_t labellingWidth = 0;
    std::int32_t labellingHeight = 0;
    std::int32_t rowsDone = 0;
    std::vector<Span> aboveRuns;
    std::vector<Span> rowRuns;
    std::size_t touching = 0;
};

inline void ZoneLabeller::JoinRun(std::uint32_t start, std::uint32_t end) {
    if (!rowRuns.empty()) {
        CloseRun(rowRuns.back(), start);
    }
    const auto self = static_cast<std::uint32_t>(entryCount);
    std::uint32_t root = self;
    // Runs above that end before this one starts touch neither this run nor
    // any later one of the row.
    const Span* above = aboveRuns.data();
    const std::size_t aboveCount = aboveRuns.size();
    while (touching < aboveCount && above[touching].end <= start) {
        ++touching;
    }
    for (std::size_t k = touching; k < aboveCount && above[k].start < end; ++k) {
        const std::uint32_t other = FindRoot(above[k].entry);
        if (other < root) {
            if (root != self) {
                entries[root].zone = other;
            }
            root = other;
        } else if (other > root) {
            entries[other].zone = root;
        }
    }
    rowRuns.push_back(Span{start, end, self});
    AddEntry(start, root);
}

inline void ZoneLabeller::CloseRun(const Span& last, std::uint32_t next) {
    const std::uint32_t gap = next - last.end;
    if (gap <= 2) {
        entries[last.entry].start |= gap << GapShift;
    } else {
        AddEntry(last.end, Gap);
    }
}

template <typename FindRuns>
std::uint32_t ZoneLabeller::Label(std::int32_t newWidth, std::int32_t newHeight,
                                  FindRuns&& findRuns) {
    StartLabelling(newWidth, newHeight);
    for (std::int32_t y = 0; y < labellingHeight; ++y) {
        findRuns(y, [this](std::uint32_t start, std::uint32_t end) { JoinRun(start, end); });
        EndRow();
    }
    EndLabelling();
    return zoneCount;
}

}  // namespace Orvo::Tessel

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
// The result is kept as runs (start, end, zone) per row: a few bytes per run
// instead of four per cell on maps of large zones. From it come the label of
// any cell (a binary search in its row), every zone's area, and, for whoever
// needs them, the labels of every cell written out as one 32-bit number per
// cell (0 for border cells).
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
#include <limits>
#include <new>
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

    // Labels a grid of state bytes, row-major without padding: a cell is open
    // when its byte is 0. Answers the number of zones.
    std::uint32_t LabelStates(const std::uint8_t* states, std::int32_t width, std::int32_t height);

    // Labels decoded pixels of four bytes each (blue, green, red, alpha),
    // rows `stride` bytes apart (at least width * 4): a pixel is open unless
    // the rule takes it as a border (by default: its red, green and blue are
    // all 0). Answers the number of zones.
    std::uint32_t LabelPixels(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              std::size_t stride, BorderRule rule = BorderRule());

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
    const Run* RowBegin(std::int32_t y) const { return runs + rowStarts[y]; }
    const Run* RowEnd(std::int32_t y) const { return runs + rowStarts[y + 1]; }
    // Writes one label per cell, row-major, rows `rowLength` labels apart (at
    // least the width): the cell's zone, 0 for a border cell.
    void WriteLabels(std::uint32_t* labels, std::size_t rowLength) const;

    // Bytes the result takes (runs, row starts, areas); the buffers may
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
        while (runs[i].zone != i) {
            runs[i].zone = runs[runs[i].zone].zone;
            i = runs[i].zone;
        }
        return i;
    }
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
    // Makes room for more runs, keeping those there are.
    void GrowRuns();

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t zoneCount = 0;
    // While labelling, a run's zone field holds its parent in the forest
    // (never a later run); afterwards it holds the run's zone.
    // Runs in one buffer that grows without copying once large
    // (Memory::LargeBuffer::Reallocate): a map of small zones has millions.
    Run* runs = nullptr;
    std::size_t runCount = 0;
    std::size_t runBytes = 0;
    // Row y's runs are runs[rowStarts[y]] to runs[rowStarts[y + 1]] (excluded).
    std::vector<std::size_t> rowStarts;
    // areas[zone], index 0 unused.
    std::vector<std::uint64_t> areas;
    // While labelling: the size being labelled, the rows done, the runs of
    // the row above [above, aboveEnd) and the first of them that a later
    // run of the current row can still touch.
    std::int32_t labellingWidth = 0;
    std::int32_t labellingHeight = 0;
    std::int32_t rowsDone = 0;
    std::size_t above = 0;
    std::size_t aboveEnd = 0;
    std::size_t touching = 0;
};

inline void ZoneLabeller::JoinRun(std::uint32_t start, std::uint32_t end) {
    constexpr std::size_t MaxRuns = std::numeric_limits<std::uint32_t>::max();
    if (runCount >= MaxRuns) {
        throw std::bad_alloc();
    }
    if ((runCount + 1) * sizeof(Run) > runBytes) {
        GrowRuns();
    }
    const auto self = static_cast<std::uint32_t>(runCount);
    std::uint32_t root = self;
    // Runs above that end before this one starts touch neither this run nor
    // any later one of the row.
    while (touching < aboveEnd && runs[touching].end <= start) {
        ++touching;
    }
    for (std::size_t k = touching; k < aboveEnd && runs[k].start < end; ++k) {
        const std::uint32_t other = FindRoot(static_cast<std::uint32_t>(k));
        if (other < root) {
            if (root != self) {
                runs[root].zone = other;
            }
            root = other;
        } else if (other > root) {
            runs[other].zone = root;
        }
    }
    runs[runCount++] = Run{start, end, root};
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

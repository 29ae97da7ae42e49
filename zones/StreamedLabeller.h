// Orvo::Tessel::StreamedLabeller: numbers the zones of a map fed to it one
// row at a time, holding only two rows of runs and the zones still open.
//
// The zones are those of ZoneLabeller: 4-connected regions of open cells,
// cells that the border rule does not take as border. Each row is cut into
// runs of open cells; a run joins the runs of the row above whose columns
// it overlaps. Every run that touches nothing above starts a label, and
// labels are born in the row-major order of their first cells. Runs that
// join two labels merge them in a union-find forest; the older label (the
// one born first, so holding the zone's first cell) survives and takes the
// other's area, bounding box and edges.
//
// A label whose zone has no run in the row just read is closed: nothing
// later can reach it. Its slot in the forest is then reused, so the forest
// holds at most the labels of two rows of runs however tall the map is.
//
// Zone numbers are those of the in-memory labeller: 1..N in the row-major
// order of the zones' first cells. A closed zone's number is known once every
// label born before it is closed or merged away (an older open label may yet
// merge with another one, and then fewer zones come before it). Closed zones
// wait in a window of births, oldest first, and go to the sink in number
// order as soon as the oldest label still open is younger than they are.
// On most maps the window is short; a zone that stays open from near the top
// to near the bottom (a background around the map) holds every zone closed
// meanwhile, some 56 bytes each, until it closes. Without a sink nothing is
// numbered and there is no window: the count alone needs memory for two rows
// and the open zones whatever the map.
//
// A row sink sees each row's runs with the births of their labels, from
// which StreamedAdjacency gathers the zones' neighbours as the rows pass.
//
// For a second reading of the same rows (ZoneRowNumbers), the labeller can
// keep the zone of every birth: 4 bytes a birth (about one a zone on maps of
// convex zones), the only thing it then holds that grows with the map.
//
// Memory: runs of two rows (12 bytes a run), the open labels and the window.
// The counters below report their peaks, so that a test can see the labels
// being reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "zones/BorderRule.h"

namespace Orvo::Tessel {

class StreamedLabeller {
public:
    // Which edges of the map a zone touches (a zone may touch several).
    enum Edge : std::uint8_t { Top = 1, Left = 2, Right = 4, Bottom = 8 };

    // A zone once closed and numbered.
    struct Zone {
        std::uint64_t number = 0;  // 1 for the first zone counted
        std::int32_t firstX = 0;   // its first cell in row-major order
        std::int32_t firstY = 0;
        std::uint64_t area = 0;  // cells
        std::int32_t minX = 0;   // the bounding box, inclusive; minY is firstY
        std::int32_t maxX = 0;
        std::int32_t maxY = 0;
        std::uint8_t edges = 0;  // Edge bits
    };
    // Called once per zone, in number order.
    using ZoneSink = std::function<void(const Zone&)>;
    // Called once per zone with its area as it closes, in the order zones
    // close: for what needs no zone number (a verdict), so that nothing
    // waits in the window of births for it.
    using AreaSink = std::function<void(std::uint64_t area)>;

    // A run of open cells of one row: columns [start, end).
    struct Span {
        std::uint32_t start;
        std::uint32_t end;
    };

    // A map `width` cells wide (at least 1); zones go to sink when numbered
    // (none: only counted, no zone waits for its number).
    explicit StreamedLabeller(std::int32_t width, ZoneSink sink = {});
    StreamedLabeller(const StreamedLabeller&) = delete;
    StreamedLabeller& operator=(const StreamedLabeller&) = delete;

    // A run of the row just joined and the birth of its zone's label at
    // that row (births start at 0). Two births may later prove to be one
    // zone: TakeBirthZones tells each birth's zone once the map is read.
    struct BirthRun {
        std::uint32_t start;
        std::uint32_t end;
        std::uint64_t birth;
    };
    // Called with every row's runs, left to right, once the row is joined.
    using RowSink = std::function<void(std::span<const BirthRun> runs)>;

    // Sets the sink of closing zones' areas (before the first row).
    void SetAreaSink(AreaSink areas) { areaSink = std::move(areas); }
    // Sets the sink of each row's runs (before the first row).
    void SetRowSink(RowSink runs) { rowSink = std::move(runs); }
    // Keeps the zone number of every birth for TakeBirthZones (before the
    // first row; needs a zone sink, which numbers the zones).
    void KeepBirthZones();
    // After Finish: the number of the zone each birth ended in, births in
    // order (the label born k-th at index k). Throws std::logic_error before
    // Finish or when the births were not kept.
    std::vector<std::uint32_t> TakeBirthZones();

    // The next row from the top: width pixels of four bytes (blue, green,
    // red, alpha), open unless the rule takes them as a border.
    void AddPixelRow(const std::uint8_t* bgra, BorderRule rule = BorderRule());
    // The same, adding to darkPixels the row's zone pixels whose red, green
    // and blue are all at most darkLimit (FindPixelRunsCountingDark).
    void AddPixelRow(const std::uint8_t* bgra, BorderRule rule, std::uint8_t darkLimit,
                     std::uint64_t& darkPixels);
    // The next row as state bytes: a cell is open when its byte is 0.
    void AddStateRow(const std::uint8_t* states);
    // The next row as its runs of open cells, left to right, apart from each
    // other, inside the width. Throws std::invalid_argument otherwise.
    void AddRuns(std::span<const Span> runs);
    // Ends the map: the zones of the last row touch the bottom edge; every
    // zone is closed and numbered. No row may follow.
    void Finish();

    std::int32_t GetWidth() const { return width; }
    std::int64_t GetRows() const { return rows; }
    // Zones closed so far (after Finish: all of them).
    std::uint64_t GetZoneCount() const { return closedZones; }
    // Zones numbered and given to the sink so far (0 without a sink).
    std::uint64_t GetNumberedZones() const { return numbered; }
    // Labels born so far: runs that touched nothing above.
    std::uint64_t GetBirths() const { return births; }

    // The counters of memory in use: labels of the forest in use (open zones
    // and the labels still referred to by the last row's runs), and the
    // window of births waiting for their numbers; now and at their peaks.
    std::size_t GetLabelsInUse() const { return labels.size() - freeLabels.size(); }
    std::size_t GetPeakLabelsInUse() const { return peakLabels; }
    std::size_t GetOpenZones() const { return openZones; }
    std::size_t GetPeakOpenZones() const { return peakOpenZones; }
    std::size_t GetPeakWaitingBirths() const { return peakWindow; }
    // Bytes held by the runs, labels and window at their peaks.
    std::size_t GetPeakMemoryBytes() const;

private:
    // A label of the forest: a root is an open zone; any other label points
    // towards the root of its zone until the runs that name it are gone.
    struct Label {
        std::uint32_t parent;
        std::uint64_t birth;  // the label's place in the order of births
        std::uint64_t area;
        std::int32_t firstX;
        std::int32_t firstY;
        std::int32_t minX;
        std::int32_t maxX;
        std::int32_t maxY;
        std::int64_t lastRow;  // the last row with a run of this zone
        std::uint8_t edges;
    };
    // A run of a row and the label it was given.
    struct RowRun {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t label;
    };
    // A birth in the window: open (its label still a root), merged away,
    // or closed with its zone.
    struct Birth {
        enum class State : std::uint8_t { Open, Merged, Closed };
        State state = State::Open;
        Zone zone;
    };

    std::uint32_t FindRoot(std::uint32_t i);
    std::uint32_t NewLabel(std::uint32_t start);
    // Merges two roots; answers the survivor (the older).
    std::uint32_t Merge(std::uint32_t a, std::uint32_t b);
    void Close(std::uint32_t root);
    // Numbers the closed zones at the front of the window.
    void NumberReady();
    // The row of runs in `current` joined to `previous`; then swapped.
    void JoinRow();

    const std::int32_t width;
    ZoneSink sink;
    AreaSink areaSink;
    RowSink rowSink;
    std::vector<BirthRun> rowBirths;  // the row handed to rowSink
    std::int64_t rows = 0;
    bool finished = false;
    std::vector<Span> spans;  // the row being cut into runs
    std::vector<RowRun> previous;
    std::vector<RowRun> current;
    std::vector<Label> labels;
    std::vector<std::uint32_t> freeLabels;
    // Labels merged away in this row: free once the row's runs name roots.
    std::vector<std::uint32_t> mergedLabels;
    std::deque<Birth> window;  // births firstBirth, firstBirth + 1, ...
    // With KeepBirthZones: per birth, the older birth it merged into
    // (mergedBirths set) or its zone's number (once numbered).
    bool keepBirths = false;
    std::vector<std::uint32_t> birthZones;
    std::vector<bool> mergedBirths;
    std::size_t birthBytes = 0;  // what they held, once taken
    std::uint64_t firstBirth = 0;
    std::uint64_t births = 0;
    std::uint64_t closedZones = 0;
    std::uint64_t numbered = 0;
    std::size_t openZones = 0;
    std::size_t peakLabels = 0;
    std::size_t peakOpenZones = 0;
    std::size_t peakWindow = 0;
    std::size_t peakRuns = 0;
};

}  // namespace Orvo::Tessel

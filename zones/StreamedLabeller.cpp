// Orvo::Tessel::StreamedLabeller: the runs of each row joined to those of
// the row above, labels closed and reused, closed zones numbered in the
// order of their births.
#include "zones/StreamedLabeller.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "zones/PixelRuns.h"

namespace Orvo::Tessel {

namespace {

// The last row of a closed label: no row has it.
constexpr std::int64_t ClosedRow = std::numeric_limits<std::int64_t>::min();

}  // namespace

StreamedLabeller::StreamedLabeller(std::int32_t mapWidth, ZoneSink zoneSink)
    : width(mapWidth), sink(std::move(zoneSink)) {
    if (width <= 0) {
        throw std::invalid_argument("streamed labeller: a width of at least 1 is needed");
    }
}

void StreamedLabeller::AddPixelRow(const std::uint8_t* bgra, BorderRule rule) {
    spans.clear();
    FindPixelRuns(bgra, static_cast<std::uint32_t>(width), rule,
                  [this](std::uint32_t start, std::uint32_t end) {
                      spans.push_back({start, end});
                  });
    JoinRow();
}

void StreamedLabeller::AddPixelRow(const std::uint8_t* bgra, BorderRule rule,
                                   std::uint8_t darkLimit, std::uint64_t& darkPixels) {
    spans.clear();
    darkPixels +=
        FindPixelRunsCountingDark(bgra, static_cast<std::uint32_t>(width), rule, darkLimit,
                                  [this](std::uint32_t start, std::uint32_t end) {
                                      spans.push_back({start, end});
                                  });
    JoinRow();
}

// Cuts the row into half-open runs: the states 1 0 0 1 0 give [1, 3) and [4, 5).
void StreamedLabeller::AddStateRow(const std::uint8_t* states) {
    spans.clear();
    const auto n = static_cast<std::uint32_t>(width);
    std::uint32_t x = 0;
    while (x < n) {
        while (x < n && states[x] != 0) {
            ++x;
        }
        // Border cells at the end of the row start no run.
        if (x == n) {
            break;
        }
        const std::uint32_t start = x;
        while (x < n && states[x] == 0) {
            ++x;
        }
        spans.push_back({start, x});
    }
    JoinRow();
}

// All runs are checked before spans is touched, so a refused row changes nothing and is not
// counted.
void StreamedLabeller::AddRuns(std::span<const Span> runs) {
    std::uint32_t after = 0;  // the first column the next run may start at
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Span& run = runs[i];
        if (run.start < after || run.start >= run.end ||
            run.end > static_cast<std::uint32_t>(width)) {
            throw std::invalid_argument("streamed labeller: runs out of order or outside the row");
        }
        // At least one border cell must lie between two runs: after [0, 3) a run may start at 4,
        // but one starting at 3 is refused, as both would be a single run.
        after = run.end + 1;
    }
    spans.assign(runs.begin(), runs.end());
    JoinRow();
}

std::uint32_t StreamedLabeller::FindRoot(std::uint32_t i) {
    // Each step points a label at its grandparent, which shortens the path for later searches.
    // With 3 -> 2 -> 1 -> 0, label 3 ends up pointing at 1, and the search goes on from there.
    while (labels[i].parent != i) {
        labels[i].parent = labels[labels[i].parent].parent;
        i = labels[i].parent;
    }
    return i;
}

std::uint32_t StreamedLabeller::NewLabel(std::uint32_t start) {
    std::uint32_t i = 0;
    // Slots are reused, so a label's index says nothing about its age; only birth does.
    if (!freeLabels.empty()) {
        i = freeLabels.back();
        freeLabels.pop_back();
    } else {
        if (labels.size() >= std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("streamed labeller: too many labels");
        }
        i = static_cast<std::uint32_t>(labels.size());
        labels.emplace_back();
    }
    const auto x = static_cast<std::int32_t>(start);
    const auto y = static_cast<std::int32_t>(rows);
    if (keepBirths) {
        if (births >= std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("streamed labeller: too many births to keep");
        }
        // Births are kept from the first row on, so this entry's index is the birth about to be
        // given out.
        birthZones.push_back(0);
        mergedBirths.push_back(false);
    }
    // The area starts at 0 and the box at a single column because JoinRow adds the whole run right
    // after, as it does for a run that joins an older label.
    labels[i] = Label{i, births++, 0, x, y, x, x, y, rows, 0};
    if (sink) {
        // One entry for each birth keeps window[birth - firstBirth] the right place for every
        // birth not yet popped.
        window.emplace_back();
    }
    ++openZones;
    peakOpenZones = std::max(peakOpenZones, openZones);
    peakWindow = std::max(peakWindow, window.size());
    return i;
}

std::uint32_t StreamedLabeller::Merge(std::uint32_t a, std::uint32_t b) {
    // The older label must survive, as its first cell is the zone's first in row-major order. That
    // is also why firstX and firstY need no merging below.
    if (labels[b].birth < labels[a].birth) {
        std::swap(a, b);
    }
    Label& survivor = labels[a];
    Label& merged = labels[b];
    survivor.area += merged.area;
    survivor.minX = std::min(survivor.minX, merged.minX);
    survivor.maxX = std::max(survivor.maxX, merged.maxX);
    survivor.maxY = std::max(survivor.maxY, merged.maxY);
    survivor.lastRow = std::max(survivor.lastRow, merged.lastRow);
    survivor.edges |= merged.edges;
    merged.parent = a;
    if (keepBirths) {
        // The entry names an older birth, so it is smaller than its own index. TakeBirthZones
        // relies on this.
        birthZones[merged.birth] = static_cast<std::uint32_t>(survivor.birth);
        mergedBirths[merged.birth] = true;
    }
    if (sink) {
        window[merged.birth - firstBirth].state = Birth::State::Merged;
    }
    // The slot is not free yet: runs of both rows may still name it, and a label born later in
    // this row would take it over.
    mergedLabels.push_back(b);
    --openZones;
    return a;
}

void StreamedLabeller::Close(std::uint32_t root) {
    Label& label = labels[root];
    if (sink) {
        Birth& birth = window[label.birth - firstBirth];
        birth.state = Birth::State::Closed;
        birth.zone = Zone{0,          label.firstX, label.firstY, label.area,
                          label.minX, label.maxX,   label.maxY,   label.edges};
    }
    if (areaSink) {
        areaSink(label.area);
    }
    // The label stays its own root, so another run above that names it finds this mark and does
    // not close the zone again.
    label.lastRow = ClosedRow;
    freeLabels.push_back(root);
    ++closedZones;
    --openZones;
}

void StreamedLabeller::NumberReady() {
    // An open birth at the front holds back all behind it. With birth 0 open, 1 closed and 2
    // merged, nothing is numbered; once 0 closes, it becomes zone 1, birth 1 becomes zone 2, and
    // birth 2 is dropped without a number.
    while (!window.empty() && window.front().state != Birth::State::Open) {
        if (window.front().state == Birth::State::Closed) {
            Zone& zone = window.front().zone;
            zone.number = ++numbered;
            if (keepBirths) {
                birthZones[firstBirth] = static_cast<std::uint32_t>(zone.number);
            }
            if (sink) {
                sink(zone);
            }
        }
        window.pop_front();
        ++firstBirth;
    }
}

// The order of the steps matters: join the runs, rename them to their roots, close the zones left
// behind, free the merged slots, and only then number, when every merge and closing of this row is
// known.
void StreamedLabeller::JoinRow() {
    if (finished) {
        throw std::logic_error("streamed labeller: a row after the end of the map");
    }
    const std::int64_t y = rows;
    const auto row = static_cast<std::int32_t>(y);
    const auto right = static_cast<std::uint32_t>(width);
    current.clear();
    mergedLabels.clear();
    std::size_t touching = 0;  // the first run above that may touch this run or a later one
    for (const Span& span : spans) {
        // Runs go left to right, so one above that ends at or before this start cannot touch a
        // later run either. Ends are exclusive: [0, 2) above [2, 4) meets it only at a corner,
        // which does not connect.
        while (touching < previous.size() && previous[touching].end <= span.start) {
            ++touching;
        }
        constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t root = None;
        // The search uses its own index because a wide run above may touch the next run of this
        // row as well.
        for (std::size_t k = touching; k < previous.size() && previous[k].start < span.end; ++k) {
            // An earlier run of this row may have merged the label away, so the root is looked up
            // afresh.
            const std::uint32_t other = FindRoot(previous[k].label);
            if (root == None) {
                root = other;
            } else if (other != root) {
                root = Merge(root, other);
            }
        }
        if (root == None) {
            root = NewLabel(span.start);
        }
        Label& label = labels[root];
        label.area += span.end - span.start;
        label.minX = std::min(label.minX, static_cast<std::int32_t>(span.start));
        label.maxX = std::max(label.maxX, static_cast<std::int32_t>(span.end) - 1);
        label.maxY = row;
        label.lastRow = y;
        // The bottom edge is missing here because the last row is known only in Finish.
        label.edges |= static_cast<std::uint8_t>((y == 0 ? Top : 0) | (span.start == 0 ? Left : 0) |
                                                 (span.end == right ? Right : 0));
        current.push_back({span.start, span.end, root});
    }
    // The row's runs name roots; zones above with no run in this row close.
    for (RowRun& run : current) {
        // A later run can merge the label of an earlier one. If the first run got label 5 and the
        // second joins 5 to the older 2, the first still names 5 and must be changed to 2 before
        // slot 5 is freed.
        run.label = FindRoot(run.label);
    }
    if (rowSink) {
        rowBirths.clear();
        for (const RowRun& run : current) {
            rowBirths.push_back({run.start, run.end, labels[run.label].birth});
        }
        rowSink(rowBirths);
    }
    for (const RowRun& run : previous) {
        const std::uint32_t root = FindRoot(run.label);
        // A root with a run in this row has lastRow equal to y, even when the run above named a
        // label since merged into it.
        if (labels[root].lastRow != y && labels[root].lastRow != ClosedRow) {
            Close(root);
        }
    }
    // Taken before the merged slots are handed back, so that they still count as in use.
    peakLabels = std::max(peakLabels, GetLabelsInUse());
    // Nothing needs these slots any more: the runs of this row name roots, and the row above is
    // about to be dropped.
    freeLabels.insert(freeLabels.end(), mergedLabels.begin(), mergedLabels.end());
    mergedLabels.clear();
    peakRuns = std::max(peakRuns, current.size());
    std::swap(previous, current);
    ++rows;
    NumberReady();
}

void StreamedLabeller::Finish() {
    if (finished) {
        return;
    }
    finished = true;
    // Every zone still open has a run in the last row, so these runs reach them all. The bottom
    // edge is set before Close, which copies the edges into the numbered zone.
    for (const RowRun& run : previous) {
        const std::uint32_t root = FindRoot(run.label);
        if (labels[root].lastRow != ClosedRow) {
            labels[root].edges |= Bottom;
            Close(root);
        }
    }
    previous.clear();
    NumberReady();
}

void StreamedLabeller::KeepBirthZones() {
    // Zone numbers are given only with a sink, and a birth from before this call would have no
    // entry, shifting the index of every later one.
    if (!sink || rows != 0) {
        throw std::logic_error("streamed labeller: births kept only when numbered, from the top");
    }
    keepBirths = true;
}

std::vector<std::uint32_t> StreamedLabeller::TakeBirthZones() {
    if (!finished || !keepBirths) {
        throw std::logic_error("streamed labeller: the births' zones are not kept or not known");
    }
    // A merged birth points to an older one, already resolved to a number.
    for (std::size_t birth = 0; birth < birthZones.size(); ++birth) {
        if (mergedBirths[birth]) {
            birthZones[birth] = birthZones[birthZones[birth]];
        }
    }
    // Noted before the vectors are given away, so that GetPeakMemoryBytes still counts them. The
    // flags take one bit each.
    birthBytes = birthZones.capacity() * sizeof(std::uint32_t) + mergedBirths.capacity() / 8;
    mergedBirths = {};
    // A second call therefore throws instead of handing out an emptied vector.
    keepBirths = false;
    return std::move(birthZones);
}

// The runs count twice, for previous and current, each at the widest row seen. The births count at
// their present size or at the size noted when they were taken, whichever is larger.
std::size_t StreamedLabeller::GetPeakMemoryBytes() const {
    return 2 * peakRuns * sizeof(RowRun) + (rowSink ? peakRuns * sizeof(BirthRun) : 0) +
           peakLabels * sizeof(Label) + peakWindow * sizeof(Birth) +
           static_cast<std::size_t>(width) / 2 * sizeof(Span) +
           std::max(birthBytes,
                    birthZones.capacity() * sizeof(std::uint32_t) + mergedBirths.capacity() / 8);
}

}  // namespace Orvo::Tessel

// Orvo::Tessel::ZoneLabeller: the two row scanners, the numbering of the
// zones and the queries on the result.
#include "zones/ZoneLabeller.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "memory/LargeBuffer.h"
#include "zones/PixelRuns.h"

namespace Orvo::Tessel {

namespace {

constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Highs = 0x8080808080808080ull;

std::uint64_t Load8(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    return word;
}

// The position (0-7) of the first zero byte of a little-endian word that has
// one. The lowest flagged byte is exact; only bytes above a zero byte can be
// flagged wrongly.
unsigned FirstZeroByte(std::uint64_t word) {
    return static_cast<unsigned>(std::countr_zero((word - Ones) & ~word & Highs)) / 8;
}

// The position (0-7) of the first non-zero byte of a little-endian word other
// than 0.
unsigned FirstNonZeroByte(std::uint64_t word) {
    return static_cast<unsigned>(std::countr_zero(word)) / 8;
}

}  // namespace

std::uint32_t ZoneLabeller::LabelStates(const std::uint8_t* states, std::int32_t newWidth,
                                        std::int32_t newHeight) {
    const auto n = static_cast<std::uint32_t>(std::max(newWidth, 0));
    return Label(newWidth, newHeight, [&](std::int32_t y, auto&& emit) {
        const std::uint8_t* row = states + static_cast<std::size_t>(y) * n;
        std::uint32_t x = 0;
        while (x < n) {
            // Closed cells (non-zero bytes), eight at a time.
            if constexpr (std::endian::native == std::endian::little) {
                while (x + 8 <= n) {
                    const std::uint64_t word = Load8(row + x);
                    if (((word - Ones) & ~word & Highs) != 0) {
                        x += FirstZeroByte(word);
                        break;
                    }
                    x += 8;
                }
            }
            while (x < n && row[x] != 0) {
                ++x;
            }
            if (x == n) {
                break;
            }
            const std::uint32_t start = x;
            // Open cells (zero bytes), eight at a time.
            if constexpr (std::endian::native == std::endian::little) {
                while (x + 8 <= n) {
                    const std::uint64_t word = Load8(row + x);
                    if (word != 0) {
                        x += FirstNonZeroByte(word);
                        break;
                    }
                    x += 8;
                }
            }
            while (x < n && row[x] == 0) {
                ++x;
            }
            emit(start, x);
        }
    });
}

std::uint32_t ZoneLabeller::LabelPixels(const std::uint8_t* pixels, std::int32_t newWidth,
                                        std::int32_t newHeight, std::size_t stride,
                                        BorderRule rule) {
    const auto n = static_cast<std::uint32_t>(std::max(newWidth, 0));
    return Label(newWidth, newHeight, [&](std::int32_t y, auto&& emit) {
        FindPixelRuns(pixels + static_cast<std::size_t>(y) * stride, n, rule, emit);
    });
}

void ZoneLabeller::BeginRows(std::int32_t newWidth, std::int32_t newHeight) {
    StartLabelling(newWidth, newHeight);
}

void ZoneLabeller::AddPixelRow(const std::uint8_t* bgra, BorderRule rule) {
    if (rowsDone >= labellingHeight) {
        throw std::logic_error("zone labeller: a row beyond the grid's height");
    }
    FindPixelRuns(bgra, static_cast<std::uint32_t>(labellingWidth), rule,
                  [this](std::uint32_t start, std::uint32_t end) { JoinRun(start, end); });
    EndRow();
}

std::uint32_t ZoneLabeller::FinishRows() {
    if (rowsDone != labellingHeight) {
        throw std::logic_error("zone labeller: the grid ended before its last row");
    }
    EndLabelling();
    return zoneCount;
}

void ZoneLabeller::StartLabelling(std::int32_t newWidth, std::int32_t newHeight) {
    width = 0;
    height = 0;
    zoneCount = 0;
    runCount = 0;
    rowStarts.clear();
    areas.clear();
    above = aboveEnd = touching = 0;
    rowsDone = 0;
    if (newWidth <= 0 || newHeight <= 0) {
        labellingWidth = labellingHeight = 0;
        return;
    }
    labellingWidth = newWidth;
    labellingHeight = newHeight;
    rowStarts.reserve(static_cast<std::size_t>(newHeight) + 1);
    rowStarts.push_back(0);
    BeginRow();
}

void ZoneLabeller::BeginRow() {
    if (rowsDone % RowsPerReport == 0) {
        Error::ReportWork(Error::WorkStage::Counting, static_cast<std::uint64_t>(rowsDone),
                          static_cast<std::uint64_t>(labellingHeight));
        Error::ThrowIfWorkCancelled();
    }
    aboveEnd = runCount;
    touching = above;
}

void ZoneLabeller::EndRow() {
    above = aboveEnd;
    rowStarts.push_back(runCount);
    if (++rowsDone < labellingHeight) {
        BeginRow();
    }
}

void ZoneLabeller::EndLabelling() {
    if (labellingWidth <= 0 || labellingHeight <= 0) {
        rowStarts.assign(1, 0);
        return;
    }
    Error::ReportWork(Error::WorkStage::Counting, static_cast<std::uint64_t>(labellingHeight),
                      static_cast<std::uint64_t>(labellingHeight));
    // The size is the result's only once every row has its runs: a labelling
    // that was cancelled or failed part way leaves an empty result.
    width = labellingWidth;
    height = labellingHeight;
    NumberZones();
}

void ZoneLabeller::GrowRuns() {
    const std::size_t bytes = std::max<std::size_t>(2 * runBytes, 4096 * sizeof(Run));
    runs =
        static_cast<Run*>(runs == nullptr ? Memory::LargeBuffer::Allocate(bytes)
                                          : Memory::LargeBuffer::Reallocate(runs, runBytes, bytes));
    runBytes = bytes;
}

// A run whose parent is itself is the root of its tree, so the first run of
// a new zone; any other run's parent comes before it and already has its
// zone.
void ZoneLabeller::NumberZones() {
    // At most one zone per run: no copies while the areas grow.
    areas.reserve(runCount + 1);
    areas.assign(1, 0);
    std::uint32_t zones = 0;
    const auto count = static_cast<std::uint32_t>(runCount);
    for (std::uint32_t i = 0; i < count; ++i) {
        Run& run = runs[i];
        if (run.zone == i) {
            run.zone = ++zones;
            areas.push_back(0);
        } else {
            run.zone = runs[run.zone].zone;
        }
        areas[run.zone] += run.end - run.start;
    }
    zoneCount = zones;
}

std::uint32_t ZoneLabeller::GetZoneAt(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    const Run* first = RowBegin(y);
    const Run* last = RowEnd(y);
    // The last run that starts at or before x.
    const Run* after =
        std::upper_bound(first, last, static_cast<std::uint32_t>(x),
                         [](std::uint32_t column, const Run& run) { return column < run.start; });
    if (after == first) {
        return 0;
    }
    const Run& run = *(after - 1);
    return static_cast<std::uint32_t>(x) < run.end ? run.zone : 0;
}

std::uint64_t ZoneLabeller::GetZoneArea(std::uint32_t zone) const {
    return zone >= 1 && zone <= zoneCount ? areas[zone] : 0;
}

void ZoneLabeller::WriteLabels(std::uint32_t* labels, std::size_t rowLength) const {
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint32_t* row = labels + static_cast<std::size_t>(y) * rowLength;
        std::uint32_t x = 0;
        for (const Run* run = RowBegin(y); run != RowEnd(y); ++run) {
            // The gap before the run and the run in one loop: on a map of
            // small zones a fill per gap and per run cost a call each.
            const std::uint32_t start = run->start;
            const std::uint32_t zone = run->zone;
            for (; x < run->end; ++x) {
                row[x] = x < start ? 0u : zone;
            }
        }
        std::fill(row + x, row + width, 0u);
    }
}

std::size_t ZoneLabeller::GetMemoryBytes() const {
    return runCount * sizeof(Run) + rowStarts.size() * sizeof(std::size_t) +
           areas.size() * sizeof(std::uint64_t);
}

void ZoneLabeller::Clear() {
    width = 0;
    height = 0;
    zoneCount = 0;
    Memory::LargeBuffer::Free(runs, runBytes);
    runs = nullptr;
    runCount = 0;
    runBytes = 0;
    std::vector<std::size_t>().swap(rowStarts);
    std::vector<std::uint64_t>().swap(areas);
}

}  // namespace Orvo::Tessel

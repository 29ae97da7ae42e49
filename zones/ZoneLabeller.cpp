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

// What a zone of the large areas' map takes: its key and area, and about as
// much again for the map's node and bucket.
constexpr std::size_t LargeAreaBytes = 32;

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

std::uint32_t ZoneLabeller::LabelPixels(const std::uint8_t* pixels, std::int32_t newWidth,
                                        std::int32_t newHeight, std::size_t stride, BorderRule rule,
                                        std::uint8_t darkLimit, std::uint64_t& darkPixels) {
    const auto n = static_cast<std::uint32_t>(std::max(newWidth, 0));
    return Label(newWidth, newHeight, [&](std::int32_t y, auto&& emit) {
        darkPixels += FindPixelRunsCountingDark(pixels + static_cast<std::size_t>(y) * stride, n,
                                                rule, darkLimit, emit);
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

void ZoneLabeller::AddPixelRow(const std::uint8_t* bgra, BorderRule rule, std::uint8_t darkLimit,
                               std::uint64_t& darkPixels) {
    if (rowsDone >= labellingHeight) {
        throw std::logic_error("zone labeller: a row beyond the grid's height");
    }
    darkPixels += FindPixelRunsCountingDark(
        bgra, static_cast<std::uint32_t>(labellingWidth), rule, darkLimit,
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
    entryCount = 0;
    rowStarts.clear();
    smallAreas.clear();
    largeAreas.clear();
    aboveRuns.clear();
    rowRuns.clear();
    touching = 0;
    rowsDone = 0;
    if (newWidth <= 0 || newHeight <= 0) {
        labellingWidth = labellingHeight = 0;
        return;
    }
    ReserveEntries(newWidth, newHeight);
    labellingWidth = newWidth;
    labellingHeight = newHeight;
    rowStarts.reserve(static_cast<std::size_t>(newHeight) + 1);
    rowStarts.push_back(0);
    // A row has at most one run in two cells.
    const std::size_t rowRunLimit = static_cast<std::size_t>(newWidth) / 2 + 1;
    aboveRuns.reserve(rowRunLimit);
    rowRuns.reserve(rowRunLimit);
    BeginRow();
}

// A run takes a cell and, unless it ends the row, at least one border cell
// after it; one followed by a gap entry takes at least four cells for its two
// entries. So a row of w cells holds at most (w + 1) / 2 entries.
void ZoneLabeller::ReserveEntries(std::int32_t newWidth, std::int32_t newHeight) {
    if (newWidth > MaxWidth) {
        throw std::bad_alloc();
    }
    const std::size_t perRow = (static_cast<std::size_t>(newWidth) + 1) / 2 + 1;
    const std::size_t bound = perRow * static_cast<std::size_t>(newHeight);
    if (bound >= Gap) {
        throw std::bad_alloc();
    }
    const std::size_t bytes = bound * sizeof(Entry);
    if (entries != nullptr && bytes <= entryBytes) {
        return;
    }
    Memory::LargeBuffer::Free(entries, entryBytes);
    entries = nullptr;
    entryBytes = 0;
    entries = static_cast<Entry*>(Memory::LargeBuffer::Reserve(bytes));
    entryBytes = bytes;
}

void ZoneLabeller::BeginRow() {
    if (rowsDone % RowsPerReport == 0) {
        Error::ReportWork(Error::WorkStage::Counting, static_cast<std::uint64_t>(rowsDone),
                          static_cast<std::uint64_t>(labellingHeight));
        Error::ThrowIfWorkCancelled();
    }
    touching = 0;
}

void ZoneLabeller::EndRow() {
    if (!rowRuns.empty()) {
        CloseRun(rowRuns.back(), static_cast<std::uint32_t>(labellingWidth));
    }
    aboveRuns.swap(rowRuns);
    rowRuns.clear();
    rowStarts.push_back(entryCount);
    if (++rowsDone < labellingHeight) {
        BeginRow();
    }
}

void ZoneLabeller::EndLabelling() {
    aboveRuns.clear();
    rowRuns.clear();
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

// A run whose parent is itself is the root of its tree, so the first run of
// a new zone; any other run's parent comes before it and already has its
// zone.
void ZoneLabeller::NumberZones() {
    // At most one zone per run: no copies while the areas grow.
    smallAreas.reserve(entryCount + 1);
    smallAreas.assign(1, 0);
    largeAreas.clear();
    // The large zone last added to (a map of one large zone adds to it run
    // after run); the map's entries stay where they are as it grows.
    std::uint32_t lastLarge = 0;
    std::uint64_t* lastLargeArea = nullptr;
    auto add = [&](std::uint32_t zone, std::uint32_t length) {
        std::uint8_t& small = smallAreas[zone];
        if (small != Overflowed) {
            const std::uint32_t sum = small + length;
            if (sum < Overflowed) {
                small = static_cast<std::uint8_t>(sum);
                return;
            }
            small = Overflowed;
            lastLarge = zone;
            lastLargeArea = &largeAreas[zone];
            *lastLargeArea = sum;
            return;
        }
        if (zone != lastLarge) {
            lastLarge = zone;
            lastLargeArea = &largeAreas[zone];
        }
        *lastLargeArea += length;
    };
    std::uint32_t zones = 0;
    const auto w = static_cast<std::uint32_t>(width);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t last = rowStarts[static_cast<std::size_t>(y) + 1];
        for (std::size_t i = rowStarts[static_cast<std::size_t>(y)]; i < last; ++i) {
            Entry& entry = entries[i];
            if (entry.zone == Gap) {
                continue;
            }
            const std::uint32_t next = i + 1 < last ? entries[i + 1].start & StartMask : w;
            const std::uint32_t length =
                next - (entry.start >> GapShift) - (entry.start & StartMask);
            if (entry.zone == i) {
                entry.zone = ++zones;
                smallAreas.push_back(0);
            } else {
                entry.zone = entries[entry.zone].zone;
            }
            add(entry.zone, length);
        }
    }
    zoneCount = zones;
}

std::uint32_t ZoneLabeller::GetZoneAt(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    const Entry* first = entries + rowStarts[static_cast<std::size_t>(y)];
    const Entry* last = entries + rowStarts[static_cast<std::size_t>(y) + 1];
    // The last entry that starts at or before x: a run, or the gap after one.
    const Entry* after = std::upper_bound(first, last, static_cast<std::uint32_t>(x),
                                          [](std::uint32_t column, const Entry& entry) {
                                              return column < (entry.start & StartMask);
                                          });
    if (after == first || (after - 1)->zone == Gap) {
        return 0;
    }
    const Entry* at = after - 1;
    const std::uint32_t next =
        after != last ? after->start & StartMask : static_cast<std::uint32_t>(width);
    const std::uint32_t end = next - (at->start >> GapShift);
    return static_cast<std::uint32_t>(x) < end ? at->zone : 0;
}

ZoneLabeller::RunIterator ZoneLabeller::RowFrom(std::int32_t y, std::uint32_t x) const {
    const Entry* first = entries + rowStarts[static_cast<std::size_t>(y)];
    const Entry* last = entries + rowStarts[static_cast<std::size_t>(y) + 1];
    const Entry* after = std::upper_bound(first, last, x, [](std::uint32_t column, const Entry& e) {
        return column < (e.start & StartMask);
    });
    const auto w = static_cast<std::uint32_t>(width);
    if (after == first) {
        return RunIterator(first, last, w);
    }
    // The entry holding x: a run that may end after x, or a gap.
    const RunIterator holding(after - 1, last, w);
    if ((after - 1)->zone != Gap && (*holding).end > x) {
        return holding;
    }
    return RunIterator(after, last, w);
}

std::uint64_t ZoneLabeller::GetZoneArea(std::uint32_t zone) const {
    if (zone < 1 || zone > zoneCount) {
        return 0;
    }
    const std::uint8_t small = smallAreas[zone];
    return small != Overflowed ? small : largeAreas.find(zone)->second;
}

void ZoneLabeller::WriteLabels(std::uint32_t* labels, std::size_t rowLength) const {
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint32_t* row = labels + static_cast<std::size_t>(y) * rowLength;
        std::uint32_t x = 0;
        for (RunIterator run = RowBegin(y), last = RowEnd(y); run != last; ++run) {
            // The gap before the run and the run in one loop: on a map of
            // small zones a fill per gap and per run cost a call each.
            const Run r = *run;
            for (; x < r.end; ++x) {
                row[x] = x < r.start ? 0u : r.zone;
            }
        }
        std::fill(row + x, row + width, 0u);
    }
}

std::size_t ZoneLabeller::GetMemoryBytes() const {
    return entryCount * sizeof(Entry) + rowStarts.size() * sizeof(std::size_t) + smallAreas.size() +
           largeAreas.size() * LargeAreaBytes;
}

void ZoneLabeller::Clear() {
    width = 0;
    height = 0;
    zoneCount = 0;
    Memory::LargeBuffer::Free(entries, entryBytes);
    entries = nullptr;
    entryCount = 0;
    entryBytes = 0;
    std::vector<std::size_t>().swap(rowStarts);
    std::vector<std::uint8_t>().swap(smallAreas);
    std::unordered_map<std::uint32_t, std::uint64_t>().swap(largeAreas);
    std::vector<Span>().swap(aboveRuns);
    std::vector<Span>().swap(rowRuns);
}

}  // namespace Orvo::Tessel

// Orvo::Tessel::ZoneAdjacency: the pass over the border cells and the sort of
// the pairs it emits (see the header for the method).
#include "zones/ZoneAdjacency.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "error/WorkProgress.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

namespace {

// Rows between two checks for cancellation.
constexpr std::size_t RowsPerCheck = 64;
// Zones whose pairs are sorted, and pairs counted or moved, between two
// progress reports.
constexpr std::size_t ZonesPerReport = 1 << 16;
constexpr std::size_t PairsPerReport = 1 << 20;

// An array of pairs in LargeBuffer memory that grows by doubling and can
// hand its buffer over.
class PairArray {
public:
    explicit PairArray(std::size_t initialCapacity)
        : capacity(std::max<std::size_t>(initialCapacity, 256)) {
        data = static_cast<ZonePair*>(Memory::LargeBuffer::Allocate(Bytes(capacity)));
    }
    PairArray(const PairArray&) = delete;
    PairArray& operator=(const PairArray&) = delete;
    ~PairArray() { Memory::LargeBuffer::Free(data, Bytes(capacity)); }

    ZonePair* Data() { return data; }
    std::size_t Size() const { return size; }
    void SetSize(std::size_t newSize) { size = newSize; }

    std::size_t Append(std::uint32_t first, std::uint32_t second) {
        if (size == capacity) {
            if (capacity > std::numeric_limits<std::size_t>::max() / (2 * sizeof(ZonePair))) {
                throw std::bad_alloc();
            }
            data = static_cast<ZonePair*>(
                Memory::LargeBuffer::Reallocate(data, Bytes(capacity), Bytes(2 * capacity)));
            capacity *= 2;
        }
        data[size] = {first, second, 1};
        return size++;
    }

    // Gives the buffer, shrunk to the pairs it holds, to the caller, who
    // frees it with Memory::LargeBuffer::Free(pairs, bytes). Null when empty.
    ZonePair* Release(std::size_t& bytes) {
        ZonePair* released = nullptr;
        bytes = 0;
        if (size == 0) {
            Memory::LargeBuffer::Free(data, Bytes(capacity));
        } else {
            released = static_cast<ZonePair*>(
                Memory::LargeBuffer::Reallocate(data, Bytes(capacity), Bytes(size)));
            bytes = Bytes(size);
        }
        data = nullptr;
        capacity = 0;
        size = 0;
        return released;
    }

private:
    static std::size_t Bytes(std::size_t count) { return count * sizeof(ZonePair); }

    ZonePair* data = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
};

// The distinct zones around one border cell, ascending.
struct Around {
    std::uint32_t zones[8];
    int count = 0;
    std::uint32_t last = 0;  // the last zone added: runs of one zone are common

    void Add(std::uint32_t label) {
        if (label == 0 || label == last) {
            return;
        }
        last = label;
        for (int k = 0; k < count; ++k) {
            if (zones[k] == label) {
                return;
            }
        }
        int i = count++;
        for (; i > 0 && zones[i - 1] > label; --i) {
            zones[i] = zones[i - 1];
        }
        zones[i] = label;
    }
};

// The pass over the border cells: every pair of distinct zones around a
// border cell is counted once for that cell. A count goes to the entry of the
// same pair that the row's border cells touched last or last but one, or
// that the cell above, above left or above right touched last (a straight or
// diagonal line of one pair stays one entry, and so does each pair of a
// crossing); otherwise a new entry is made.
// Entry 0 is a placeholder (zone 0 never pairs) so that every remembered
// index is valid.
void EmitPairs(const std::uint32_t* labels, std::size_t w, std::size_t h, std::uint32_t zoneCount,
               PairArray& entries) {
    entries.Append(0, 0);
    // The entry last touched by the border cell of each column, shifted by
    // one so that the columns either side of the picture exist.
    std::vector<std::size_t> columnLast(w + 2, 0);
    std::size_t last = 0;
    std::size_t beforeLast = 0;
    for (std::size_t y = 0; y < h; ++y) {
        if (y % RowsPerCheck == 0) {
            Error::ReportWork(Error::WorkStage::Counting, y, h);
            Error::ThrowIfWorkCancelled();
        }
        const std::uint32_t* row = labels + y * w;
        const std::uint32_t* up = y > 0 ? row - w : nullptr;
        const std::uint32_t* down = y + 1 < h ? row + w : nullptr;
        const std::uint32_t* rowEnd = row + w;
        for (const std::uint32_t* cell = std::find(row, rowEnd, 0u); cell != rowEnd;
             cell = std::find(cell + 1, rowEnd, 0u)) {
            const auto x = static_cast<std::size_t>(cell - row);
            // The eight neighbours around the cell, in a ring:
            //     0 1 2
            //     7 . 3
            //     6 5 4
            Around around;
            const bool left = x > 0;
            const bool right = x + 1 < w;
            if (up != nullptr && down != nullptr && left && right) {
                around.Add(up[x - 1]);
                around.Add(up[x]);
                around.Add(up[x + 1]);
                around.Add(row[x + 1]);
                around.Add(down[x + 1]);
                around.Add(down[x]);
                around.Add(down[x - 1]);
                around.Add(row[x - 1]);
            } else {
                if (up != nullptr) {
                    if (left) {
                        around.Add(up[x - 1]);
                    }
                    around.Add(up[x]);
                    if (right) {
                        around.Add(up[x + 1]);
                    }
                }
                if (right) {
                    around.Add(row[x + 1]);
                }
                if (down != nullptr) {
                    if (right) {
                        around.Add(down[x + 1]);
                    }
                    around.Add(down[x]);
                    if (left) {
                        around.Add(down[x - 1]);
                    }
                }
                if (left) {
                    around.Add(row[x - 1]);
                }
            }
            if (around.count < 2) {
                continue;
            }
            if (around.zones[around.count - 1] > zoneCount) {
                throw std::invalid_argument("zone adjacency: a label exceeds the zone count");
            }
            std::size_t* column = &columnLast[x + 1];
            for (int i = 0; i < around.count; ++i) {
                for (int j = i + 1; j < around.count; ++j) {
                    const std::uint32_t a = around.zones[i];
                    const std::uint32_t b = around.zones[j];
                    const ZonePair* data = entries.Data();
                    // Index 0, the placeholder, never matches.
                    const std::size_t candidates[5] = {last, beforeLast, column[0], column[-1],
                                                       column[1]};
                    std::size_t hit = 0;
                    for (std::size_t candidate : candidates) {
                        if (data[candidate].first == a && data[candidate].second == b) {
                            hit = candidate;
                            break;
                        }
                    }
                    if (hit == 0) {
                        hit = entries.Append(a, b);
                    } else {
                        ++entries.Data()[hit].borderCells;
                    }
                    if (hit != last) {
                        beforeLast = last;
                        last = hit;
                    }
                    *column = hit;
                }
            }
        }
    }
}

// Sorts the entries by first zone (counting sort into a second buffer), each
// run of one first zone by second zone, and sums equal pairs back into the
// entries' own buffer. Entries with first zone 0 (the placeholder) are
// dropped.
void SortAndMerge(PairArray& entries, std::uint32_t zoneCount) {
    const std::size_t count = entries.Size();
    ZonePair* data = entries.Data();
    Memory::LargeBuffer startsBuffer((static_cast<std::size_t>(zoneCount) + 2) *
                                     sizeof(std::size_t));
    auto* starts = static_cast<std::size_t*>(startsBuffer.GetData());
    // Progress in thirds: the pairs counted, scattered, the runs sorted.
    const auto report = [](std::uint64_t third, std::uint64_t done, std::uint64_t total) {
        const std::uint64_t whole = std::max<std::uint64_t>(total, 1);
        Error::ReportWork(Error::WorkStage::Counting, third * whole + done, 3 * whole);
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (i % PairsPerReport == 0) {
            report(0, i, count);
        }
        ++starts[data[i].first + 1];
    }
    for (std::size_t zone = 1; zone <= static_cast<std::size_t>(zoneCount) + 1; ++zone) {
        starts[zone] += starts[zone - 1];
    }
    Memory::LargeBuffer sortedBuffer(count * sizeof(ZonePair));
    auto* sorted = static_cast<ZonePair*>(sortedBuffer.GetData());
    for (std::size_t i = 0; i < count; ++i) {
        if (i % PairsPerReport == 0) {
            report(1, i, count);
        }
        sorted[starts[data[i].first]++] = data[i];
    }
    // starts[zone] is now the end of zone's run, the start of zone + 1's.
    auto bySecond = [](const ZonePair& p, const ZonePair& q) { return p.second < q.second; };
    std::size_t merged = 0;
    for (std::size_t zone = 1; zone <= zoneCount; ++zone) {
        if (zone % ZonesPerReport == 0) {
            report(2, zone, zoneCount);
        }
        ZonePair* begin = sorted + starts[zone - 1];
        ZonePair* end = sorted + starts[zone];
        if (end - begin <= 16) {
            // Insertion sort: runs are short (a zone has a few neighbours).
            for (ZonePair* p = begin + 1; p < end; ++p) {
                const ZonePair moving = *p;
                ZonePair* q = p;
                for (; q > begin && q[-1].second > moving.second; --q) {
                    *q = q[-1];
                }
                *q = moving;
            }
        } else {
            std::sort(begin, end, bySecond);
        }
        for (ZonePair* p = begin; p < end; ++p) {
            if (merged > 0 && data[merged - 1].first == p->first &&
                data[merged - 1].second == p->second) {
                data[merged - 1].borderCells += p->borderCells;
            } else {
                data[merged++] = *p;
            }
        }
    }
    entries.SetSize(merged);
}

}  // namespace

ZoneAdjacency::ZoneAdjacency(const std::uint32_t* labels, std::int32_t width, std::int32_t height,
                             std::uint32_t zones)
    : zoneCount(zones) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("zone adjacency: negative size");
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (w == 0 || h == 0) {
        return;
    }
    if (labels == nullptr) {
        throw std::invalid_argument("zone adjacency: no labels");
    }
    // One entry per border cell is enough for a map of lines between two
    // zones and more than enough for most others, and a zone rarely has
    // more than eight entries; the array doubles when it must. Memory
    // allocated whole costs a tenth of memory touched page by page.
    const auto borderCells = static_cast<std::size_t>(std::count(labels, labels + w * h, 0u));
    PairArray entries(std::min(borderCells, 8 * static_cast<std::size_t>(zoneCount)) + 1);
    // The pass over the rows is the first half of the progress, the sort the
    // second.
    {
        const Error::ScopedWorkPart part(Error::WorkStage::Counting, 0, 2);
        EmitPairs(labels, w, h, zoneCount, entries);
    }
    const Error::ScopedWorkPart part(Error::WorkStage::Counting, 1, 2);
    SortAndMerge(entries, zoneCount);
    pairCount = entries.Size();
    pairs = entries.Release(pairBytes);
}

ZoneAdjacency::ZoneAdjacency(ZoneAdjacency&& other) noexcept
    : zoneCount(std::exchange(other.zoneCount, 0)),
      pairs(std::exchange(other.pairs, nullptr)),
      pairCount(std::exchange(other.pairCount, 0)),
      pairBytes(std::exchange(other.pairBytes, 0)) {}

ZoneAdjacency& ZoneAdjacency::operator=(ZoneAdjacency&& other) noexcept {
    if (this != &other) {
        Release();
        zoneCount = std::exchange(other.zoneCount, 0);
        pairs = std::exchange(other.pairs, nullptr);
        pairCount = std::exchange(other.pairCount, 0);
        pairBytes = std::exchange(other.pairBytes, 0);
    }
    return *this;
}

ZoneAdjacency::~ZoneAdjacency() {
    Release();
}

void ZoneAdjacency::Release() {
    if (pairs != nullptr) {
        Memory::LargeBuffer::Free(pairs, pairBytes);
    }
    pairs = nullptr;
    pairCount = 0;
    pairBytes = 0;
}

}  // namespace Orvo::Tessel

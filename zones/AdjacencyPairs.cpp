// Orvo::Tessel::AdjacencyPairs: the pass over a row's border cells, the
// provisional labels resolved, and the sort of the entries.
#include "zones/AdjacencyPairs.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <stdexcept>

#include "error/WorkProgress.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

namespace {

// Zones whose pairs are sorted, and pairs counted or moved, between two
// progress reports.
constexpr std::size_t ZonesPerReport = 1 << 16;
constexpr std::size_t PairsPerReport = 1 << 20;

constexpr std::size_t Bytes(std::size_t entries) {
    return entries * sizeof(ZonePair);
}

// The distinct labels around one border cell, ascending.
struct Around {
    std::uint32_t labels[8];
    int count = 0;
    std::uint32_t last = 0;  // the last label added: runs of one zone are common

    void Add(std::uint32_t label) {
        if (label == 0 || label == last) {
            return;
        }
        last = label;
        for (int k = 0; k < count; ++k) {
            if (labels[k] == label) {
                return;
            }
        }
        int i = count++;
        for (; i > 0 && labels[i - 1] > label; --i) {
            labels[i] = labels[i - 1];
        }
        labels[i] = label;
    }
};

}  // namespace

AdjacencyPairs::AdjacencyPairs(std::size_t width, std::size_t expectedEntries, Labels labels)
    : kind(labels),
      capacity(std::max<std::size_t>(expectedEntries + 1, 256)),
      columnLast(width + 2, 0) {
    entries = static_cast<ZonePair*>(Memory::LargeBuffer::Allocate(Bytes(capacity)));
    // Entry 0 is a placeholder (label 0 never pairs) so that every
    // remembered index is valid.
    Append(0, 0);
}

AdjacencyPairs::~AdjacencyPairs() {
    if (entries != nullptr) {
        Memory::LargeBuffer::Free(entries, Bytes(capacity));
    }
}

std::size_t AdjacencyPairs::GetBytes() const {
    return Bytes(capacity) + columnLast.capacity() * sizeof(std::size_t) +
           groups.capacity() * sizeof(std::uint32_t);
}

std::size_t AdjacencyPairs::Append(std::uint32_t first, std::uint32_t second) {
    if (size == capacity) {
        if (capacity > std::numeric_limits<std::size_t>::max() / (2 * sizeof(ZonePair))) {
            throw std::bad_alloc();
        }
        entries = static_cast<ZonePair*>(
            Memory::LargeBuffer::Reallocate(entries, Bytes(capacity), Bytes(2 * capacity)));
        capacity *= 2;
    }
    entries[size] = {first, second, 1};
    return size++;
}

void AdjacencyPairs::Count(std::uint32_t a, std::uint32_t b, std::size_t* column) {
    // Index 0, the placeholder, never matches.
    const std::size_t candidates[5] = {last, beforeLast, column[0], column[-1], column[1]};
    std::size_t hit = 0;
    for (std::size_t candidate : candidates) {
        if (entries[candidate].first == a && entries[candidate].second == b) {
            hit = candidate;
            break;
        }
    }
    if (hit == 0) {
        hit = Append(a, b);
    } else {
        ++entries[hit].borderCells;
    }
    if (hit != last) {
        beforeLast = last;
        last = hit;
    }
    *column = hit;
}

void AdjacencyPairs::AddRow(const std::uint32_t* up, const std::uint32_t* row,
                            const std::uint32_t* down, std::uint32_t largestLabel) {
    const std::size_t w = columnLast.size() - 2;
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
        if (around.labels[around.count - 1] > largestLabel) {
            throw std::invalid_argument("zone adjacency: a label exceeds the zone count");
        }
        std::size_t* column = &columnLast[x + 1];
        if (kind == Labels::Provisional && around.count > 2) {
            groups.push_back(static_cast<std::uint32_t>(around.count));
            groups.insert(groups.end(), around.labels, around.labels + around.count);
        }
        for (int i = 0; i < around.count; ++i) {
            for (int j = i + 1; j < around.count; ++j) {
                Count(around.labels[i], around.labels[j], column);
            }
        }
    }
}

void AdjacencyPairs::Resolve(std::span<const std::uint32_t> zoneOf) {
    if (kind != Labels::Provisional) {
        throw std::logic_error("zone adjacency: only provisional labels are resolved");
    }
    const auto zone = [&zoneOf](std::uint32_t label) {
        if (label == 0 || label > zoneOf.size()) {
            throw std::invalid_argument("zone adjacency: a label beyond the labelling's births");
        }
        return zoneOf[label - 1];
    };
    // Entry 0 stays the placeholder; pairs of one zone are dropped.
    std::size_t kept = 1;
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint32_t a = zone(entries[i].first);
        const std::uint32_t b = zone(entries[i].second);
        if (a != b) {
            entries[kept++] = {std::min(a, b), std::max(a, b), entries[i].borderCells};
        }
    }
    size = kept;
    // Each group's cell counted every pair of its labels: where several of
    // them are one zone, a pair of zones was counted once for each pair of
    // their labels, m * n times instead of once. The excess is taken back by
    // an entry of the negative count (modulo 2^64: the sort's sums come out
    // exact, and the cell still counts once).
    last = beforeLast = 0;
    for (std::size_t at = 0; at < groups.size(); at += 1 + groups[at]) {
        const std::uint32_t count = std::min<std::uint32_t>(groups[at], 8);
        std::array<std::uint32_t, 8> zones{};
        for (std::uint32_t k = 0; k < count; ++k) {
            // In ascending order, by insertion (eight at most).
            const std::uint32_t z = zone(groups[at + 1 + k]);
            std::uint32_t i = k;
            for (; i > 0 && zones[i - 1] > z; --i) {
                zones[i] = zones[i - 1];
            }
            zones[i] = z;
        }
        // The distinct zones and how many labels each had.
        std::array<std::uint32_t, 8> distinct{};
        std::array<std::uint64_t, 8> labels{};
        std::uint32_t kinds = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (kinds == 0 || distinct[kinds - 1] != zones[k]) {
                distinct[kinds++] = zones[k];
            }
            ++labels[kinds - 1];
        }
        if (kinds == count) {
            continue;  // every label its own zone: counted right
        }
        for (std::uint32_t i = 0; i < kinds; ++i) {
            for (std::uint32_t j = i + 1; j < kinds; ++j) {
                const std::uint64_t excess = labels[i] * labels[j] - 1;
                if (excess != 0) {
                    entries[Append(distinct[i], distinct[j])].borderCells = 0 - excess;
                }
            }
        }
    }
    groups = {};
    kind = Labels::Final;
}

ZoneAdjacency AdjacencyPairs::Finish(std::uint32_t zoneCount) {
    if (kind != Labels::Final) {
        throw std::logic_error("zone adjacency: provisional labels not resolved");
    }
    SortAndMerge(zoneCount);
    ZoneAdjacency adjacency;
    adjacency.zoneCount = zoneCount;
    if (size > 0) {
        entries = static_cast<ZonePair*>(
            Memory::LargeBuffer::Reallocate(entries, Bytes(capacity), Bytes(size)));
        adjacency.pairs = entries;
        adjacency.pairCount = size;
        adjacency.pairBytes = Bytes(size);
    } else {
        Memory::LargeBuffer::Free(entries, Bytes(capacity));
    }
    entries = nullptr;
    capacity = 0;
    size = 0;
    columnLast = {};
    return adjacency;
}

// Sorts the entries by first zone (a counting sort in place), each run of
// one first zone by second zone, and sums equal pairs into the entries' own
// buffer. Entries with first zone 0 (the placeholder) are dropped.
void AdjacencyPairs::SortAndMerge(std::uint32_t zoneCount) {
    const std::size_t count = size;
    ZonePair* data = entries;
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
        if (data[i].first > zoneCount || data[i].second > zoneCount) {
            throw std::invalid_argument("zone adjacency: a zone beyond the zone count");
        }
        ++starts[data[i].first + 1];
    }
    for (std::size_t zone = 1; zone <= static_cast<std::size_t>(zoneCount) + 1; ++zone) {
        starts[zone] += starts[zone - 1];
    }
    // Each entry swapped into its first zone's bucket, in place: bucket z
    // is [starts[z], starts[z + 1]) and next[z] its first entry not yet in
    // place (no copy of the entries: on large maps they are most of the
    // memory).
    Memory::LargeBuffer nextBuffer((static_cast<std::size_t>(zoneCount) + 2) * sizeof(std::size_t));
    auto* next = static_cast<std::size_t*>(nextBuffer.GetData());
    std::copy(starts, starts + static_cast<std::size_t>(zoneCount) + 2, next);
    for (std::size_t zone = 0; zone <= zoneCount; ++zone) {
        if (zone % ZonesPerReport == 0) {
            report(1, zone, zoneCount);
        }
        const std::size_t end = starts[zone + 1];
        while (next[zone] < end) {
            ZonePair& entry = data[next[zone]];
            if (entry.first == zone) {
                ++next[zone];
            } else {
                std::swap(entry, data[next[entry.first]++]);
            }
        }
    }
    auto bySecond = [](const ZonePair& p, const ZonePair& q) { return p.second < q.second; };
    // Bucket 0, the placeholder's, comes first and is dropped: the merged
    // pairs are written over it and never ahead of the entries read.
    std::size_t merged = 0;
    for (std::size_t zone = 1; zone <= zoneCount; ++zone) {
        if (zone % ZonesPerReport == 0) {
            report(2, zone, zoneCount);
        }
        ZonePair* begin = data + starts[zone];
        ZonePair* end = data + starts[zone + 1];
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
    size = merged;
}

}  // namespace Orvo::Tessel

// Orvo::Tessel::DistinctColouring: the smallest-last order by a bucket queue
// of zones by their number of neighbours left, the greedy pass over it, and
// the palette.
#include "zones/DistinctColouring.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "error/WorkProgress.h"
#include "memory/LargeBuffer.h"
#include "zones/BorderNarrowing.h"

namespace Orvo::Tessel {

namespace {

// Zones between two checks for cancellation.
constexpr std::size_t ZonesPerCheck = 1 << 16;

constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();

// A zeroed array of n values in LargeBuffer memory (fresh pages are the cost
// here, not the work).
template <typename T>
class Scratch {
public:
    explicit Scratch(std::size_t n) : buffer(std::max<std::size_t>(n, 1) * sizeof(T)) {}
    T* Get() { return static_cast<T*>(buffer.GetData()); }

private:
    Memory::LargeBuffer buffer;
};

// The base colours: picked by farthest-first search in CIELAB among
// light, moderately saturated colours (lightness 62-86, chroma 30-70),
// starting from a warm yellow. Their smallest pairwise distance is 42.
constexpr Graphics::Color BaseColours[DistinctColouring::BaseColourCount] = {
    {240, 180, 60, 255},   // yellow
    {150, 135, 255, 255},  // violet
    {0, 240, 225, 255},    // turquoise
    {255, 105, 135, 255},  // pink
    {105, 180, 60, 255},   // green
    {0, 165, 225, 255},    // blue
    {255, 195, 240, 255},  // light pink
    {210, 150, 120, 255},  // tan
};

// Reverses the six low bits of v.
std::uint32_t Reverse6(std::uint32_t v) {
    std::uint32_t r = 0;
    for (int bit = 0; bit < 6; ++bit) {
        r |= ((v >> bit) & 1u) << (5 - bit);
    }
    return r;
}

// Lattice point j of 64^3: the bits of j are dealt to red, green and blue in
// turn, each channel's six bits reversed, so consecutive points lie far
// apart; level l is the channel value 255 - 2 l (255 down to 129).
Graphics::Color LatticeColour(std::uint32_t j) {
    std::uint32_t level[3] = {0, 0, 0};
    for (int bit = 0; bit < 18; ++bit) {
        level[bit % 3] |= ((j >> bit) & 1u) << (bit / 3);
    }
    auto value = [](std::uint32_t l) { return static_cast<std::uint8_t>(255 - 2 * Reverse6(l)); };
    return {value(level[0]), value(level[1]), value(level[2]), 255};
}

}  // namespace

std::vector<Graphics::Color> DistinctColouring::Palette(std::size_t count) {
    if (count > MaxColourCount) {
        throw std::length_error("distinct colouring: more colours than the palette holds");
    }
    std::vector<Graphics::Color> palette(BaseColours,
                                         BaseColours + std::min(count, BaseColourCount));
    for (std::uint32_t j = 0; palette.size() < count; ++j) {
        const Graphics::Color colour = LatticeColour(j);
        if (std::find(std::begin(BaseColours), std::end(BaseColours), colour) ==
            std::end(BaseColours)) {
            palette.push_back(colour);
        }
    }
    return palette;
}

std::vector<std::uint32_t> DistinctColouring::ColourIndices(std::span<const ZonePair> pairs,
                                                            std::uint32_t zoneCount) {
    const std::size_t n = zoneCount;
    // The neighbours of every zone, zone v's at neighbours[offsets[v] ..
    // offsets[v + 1]) (zones 1..n; offsets[0] and [1] are 0).
    Scratch<std::size_t> offsetsBuffer(n + 2);
    std::size_t* offsets = offsetsBuffer.Get();
    for (const ZonePair& pair : pairs) {
        if (pair.first == 0 || pair.first >= pair.second || pair.second > zoneCount) {
            throw std::invalid_argument("distinct colouring: a pair outside 1..zone count");
        }
        ++offsets[pair.first + 1];
        ++offsets[pair.second + 1];
    }
    for (std::size_t v = 1; v <= n + 1; ++v) {
        offsets[v] += offsets[v - 1];
    }
    // Filled through offsets[v] as zone v's cursor, which ends at the start
    // of zone v + 1; the offsets then move back by one zone.
    Scratch<std::uint32_t> neighboursBuffer(2 * pairs.size());
    std::uint32_t* neighbours = neighboursBuffer.Get();
    for (const ZonePair& pair : pairs) {
        neighbours[offsets[pair.first]++] = pair.second;
        neighbours[offsets[pair.second]++] = pair.first;
    }
    for (std::size_t v = n + 1; v >= 1; --v) {
        offsets[v] = offsets[v - 1];
    }
    offsets[0] = 0;

    // The bucket queue: zones by neighbours left, in doubly linked lists
    // (head[d], next, previous); a zone taken away has left[v] = None.
    std::size_t maxDegree = 0;
    Scratch<std::uint32_t> leftBuffer(n + 1);
    std::uint32_t* left = leftBuffer.Get();
    for (std::size_t v = 1; v <= n; ++v) {
        left[v] = static_cast<std::uint32_t>(offsets[v + 1] - offsets[v]);
        maxDegree = std::max<std::size_t>(maxDegree, left[v]);
    }
    Scratch<std::uint32_t> headBuffer(maxDegree + 1);
    Scratch<std::uint32_t> nextBuffer(n + 1);
    Scratch<std::uint32_t> previousBuffer(n + 1);
    std::uint32_t* head = headBuffer.Get();
    std::uint32_t* next = nextBuffer.Get();
    std::uint32_t* previous = previousBuffer.Get();
    std::fill(head, head + maxDegree + 1, None);
    auto unlink = [&](std::uint32_t v) {
        if (previous[v] != None) {
            next[previous[v]] = next[v];
        } else {
            head[left[v]] = next[v];
        }
        if (next[v] != None) {
            previous[next[v]] = previous[v];
        }
    };
    auto push = [&](std::uint32_t v) {
        previous[v] = None;
        next[v] = head[left[v]];
        if (next[v] != None) {
            previous[next[v]] = v;
        }
        head[left[v]] = v;
    };
    // Pushed from the highest zone down, so each bucket starts in zone order.
    for (std::size_t v = n; v >= 1; --v) {
        push(static_cast<std::uint32_t>(v));
    }

    // Removal, the order filled from its end: order[0] is removed last.
    Scratch<std::uint32_t> orderBuffer(n);
    std::uint32_t* order = orderBuffer.Get();
    std::size_t lowest = 0;
    // Progress: the removal is the first half, the colouring the second.
    for (std::size_t taken = 0; taken < n; ++taken) {
        if (taken % ZonesPerCheck == 0) {
            Error::ReportWork(Error::WorkStage::Counting, taken, 2 * std::uint64_t{n});
            Error::ThrowIfWorkCancelled();
        }
        while (head[lowest] == None) {
            ++lowest;
        }
        const std::uint32_t v = head[lowest];
        unlink(v);
        left[v] = None;
        order[n - 1 - taken] = v;
        for (std::size_t k = offsets[v]; k < offsets[v + 1]; ++k) {
            const std::uint32_t u = neighbours[k];
            if (left[u] != None) {
                unlink(u);
                --left[u];
                push(u);
            }
        }
        // A neighbour may now have one fewer neighbour left than v had.
        lowest = lowest > 0 ? lowest - 1 : 0;
    }

    // Greedy: the first colour no coloured neighbour has. usedBy[c] == v
    // marks colour c as taken around v.
    std::vector<std::uint32_t> colour(n, None);
    std::vector<std::uint32_t> usedBy;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % ZonesPerCheck == 0) {
            Error::ReportWork(Error::WorkStage::Counting, n + i, 2 * std::uint64_t{n});
            Error::ThrowIfWorkCancelled();
        }
        const std::uint32_t v = order[i];
        for (std::size_t k = offsets[v]; k < offsets[v + 1]; ++k) {
            const std::uint32_t c = colour[neighbours[k] - 1];
            if (c != None) {
                if (c >= usedBy.size()) {
                    usedBy.resize(c + 1, 0);
                }
                usedBy[c] = v;
            }
        }
        std::uint32_t c = 0;
        while (c < usedBy.size() && usedBy[c] == v) {
            ++c;
        }
        if (c >= MaxColourCount) {
            throw std::length_error("distinct colouring: more colours than the palette holds");
        }
        colour[v - 1] = c;
    }
    return colour;
}

std::vector<Graphics::Color> DistinctColouring::Colours(std::span<const ZonePair> pairs,
                                                        std::uint32_t zoneCount) {
    const std::vector<std::uint32_t> indices = ColourIndices(pairs, zoneCount);
    const std::uint32_t used =
        indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end()) + 1;
    const std::vector<Graphics::Color> palette = Palette(used);
    std::vector<Graphics::Color> colours(indices.size());
    for (std::size_t k = 0; k < indices.size(); ++k) {
        colours[k] = palette[indices[k]];
    }
    return colours;
}

std::vector<Graphics::Color> DistinctColouring::Colours(const ZoneAdjacency& adjacency) {
    return Colours(adjacency.GetPairs(), adjacency.GetZoneCount());
}

ZoneAdjacency DistinctColouring::NeighboursOf(std::uint32_t* labels, std::int32_t width,
                                              std::int32_t height, std::uint32_t zoneCount) {
    NarrowBorders(labels, width, height, NeighbourReach);
    return ZoneAdjacency(labels, width, height, zoneCount);
}

}  // namespace Orvo::Tessel

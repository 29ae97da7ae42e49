// Orvo::Tessel::DistinctColouring: colours for the zones of a map such that
// no two neighbouring zones share one, every colour is far from black (the
// border colour) and the first few are far from each other.
//
// The colouring is greedy over the zone adjacency (ZoneAdjacency.h) in
// smallest-last order: zones are taken away one by one, each time one with
// the fewest neighbours left, and then coloured in the reverse order of
// removal, each with the first palette colour none of its coloured
// neighbours has. A zone then has at most d coloured neighbours when it is
// coloured, d being the largest "fewest neighbours left" met during removal,
// so at most d + 1 colours are used: at most 6 for a map whose zones touch
// along lines only (such graphs are planar, d <= 5), usually 4 or 5.
// Nothing is random: the same adjacency always gives the same colours.
//
// The palette starts with BaseColourCount colours chosen far apart in
// CIELAB (pairwise distance above 40, lightness 63 to 86, so nothing near
// black). When a graph needs more, further colours follow from a fixed
// lattice of light colours (every channel 129 or more), spread by bit
// reversal so that the first additions differ the most; they are distinct
// from each other and from the base colours, not as far apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/Color.h"
#include "zones/ZoneAdjacency.h"

namespace Orvo::Tessel {

class DistinctColouring {
public:
    static constexpr std::size_t BaseColourCount = 8;
    // The most colours the palette can give (base and lattice).
    static constexpr std::size_t MaxColourCount = BaseColourCount + 64 * 64 * 64;

    // The palette index of every zone 1..zoneCount: result[k - 1] for zone k.
    // Throws std::invalid_argument for a pair that is not 1 <= first <
    // second <= zoneCount, std::length_error when the graph would need more
    // than MaxColourCount colours, Error::WorkCancelled when the calling
    // thread's work is cancelled.
    static std::vector<std::uint32_t> ColourIndices(std::span<const ZonePair> pairs,
                                                    std::uint32_t zoneCount);

    // The colour of every zone (alpha 255): result[k - 1] for zone k.
    static std::vector<Graphics::Color> Colours(const ZoneAdjacency& adjacency);
    static std::vector<Graphics::Color> Colours(std::span<const ZonePair> pairs,
                                                std::uint32_t zoneCount);

    // The neighbours the colouring tells apart, from a label per cell (0 for
    // border cells, zones 1..zoneCount, rows `width` labels long): the
    // borders narrowed in `labels` itself (BorderNarrowing.h), so that zones
    // facing each other across a line of a few cells count as neighbours,
    // then their adjacency. The viewer and the count tool both colour from it.
    static ZoneAdjacency NeighboursOf(std::uint32_t* labels, std::int32_t width,
                                      std::int32_t height, std::uint32_t zoneCount);

    // The first `count` colours of the palette (count <= MaxColourCount).
    static std::vector<Graphics::Color> Palette(std::size_t count);
};

}  // namespace Orvo::Tessel

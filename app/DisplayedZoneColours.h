// DisplayedZoneColours: the two colourings of the displayed map's zones,
// the count's own (random) and one in which no two neighbouring zones share
// a colour (Tessel::DistinctColouring over the zone adjacency, thick lines
// narrowed first so that zones across them count as neighbours), and the
// switch between them. The count, the labels and the borders stay as they
// are; only the zones' colours change.
//
// The count's colours are kept when the map is counted, so switching back
// gives the very colours the count drew. The distinct ones are computed the
// first time they are asked for (an adjacency pass over the labels), then
// kept.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/Color.h"

namespace Orvo::Tessel {
class Map;
}

class DisplayedZoneColours {
public:
    // After a complete count of map: keeps the count's colours, forgets any
    // distinct ones and, when distinct is set, paints the distinct colours
    // at once. Throws std::bad_alloc, WorkCancelled.
    void Capture(Orvo::Tessel::Map& map, bool distinct);
    // Repaints map's zones in the distinct colours or in the count's own
    // (computing the distinct ones first if need be). Answers false, with
    // the map unchanged, when the map has no labels or its zones are not
    // those captured. Does not render.
    bool Apply(Orvo::Tessel::Map& map, bool distinct);
    // The long part of Apply alone, which leaves the map as it is: computes
    // the distinct colours when distinct is set and they are not known yet.
    // Answers what Apply would. Throws std::bad_alloc, WorkCancelled.
    bool Prepare(const Orvo::Tessel::Map& map, bool distinct);
    // Forgets everything (the map is released or being replaced).
    void Clear();

    bool IsDistinctShown() const { return distinctShown; }

private:
    // From the map's labels, written out and narrowed (BorderNarrowing.h).
    void ComputeDistinct(const Orvo::Tessel::Map& map);

    std::vector<Orvo::Graphics::Color> counted;
    std::vector<Orvo::Graphics::Color> distinctColours;
    bool distinctShown = false;
};

// Orvo::Tessel::GapBridges: broken border lines closed by short bridges
// before the zones are counted.
//
// A gap of a few cells in a border line merges the two zones on its sides.
// The bridger finds the ends of lines that stop in the open (LineEnds.h,
// with a line of at least two cells behind the end) and closes each gap no
// wider than `width` cells by a straight bridge of border cells, one cell
// wide, from the end to the border across the gap:
//
//      . . # . .          . . # . .
//      . . # . .          . . # . .
//      . . . . .   --->   . . * . .    * a bridge of two cells: the
//      . . . . .          . . * . .      two zones now meet nowhere
//      . . # . .          . . # . .
//      . . # . .          . . # . .
//
// Each cell of a bridge touches the next one at least at a corner, and its
// first and last cells touch the end and the border it joins: no path of
// open cells that steps along edges crosses it, so it separates zones.
//
// A line three or more cells thick ends inside its tip (LineEnds: found
// where the line worn down ends); its gap is measured from the tip, and its
// bridge, one cell wide, runs from the end across the gap to the border or
// the other end beyond: the gap is then closed along its whole length, which
// separates the zones on the two sides of the line.
//
// A bridge only closes a gap: it joins the end to another line or another
// line's end, never back into the end's own line. The cells of the end's own
// line within twice the bridging reach along it are never a bridge's goal,
// and a goal lies ahead of the end (within about 37 degrees of the direction
// the line comes in by), so a line drawn beside another is not tied to it.
// The picture's edge is no goal: a line that stops short of it leaves a
// passage along the edge, as a corridor's turn does. Two ends that face each
// other across a gap are joined first, by one bridge, nearest pairs first;
// every other end is bridged to the nearest border cell ahead of it. An end with no border ahead
// within reach (a spoke drawn on purpose into a zone) is left alone. Nothing but the bridges' own
// cells changes: every other cell keeps its zone or border.
//
// An end left open that faces a border ahead across a gap wider than
// `width` (but within LookFactor times the bridging reach) and beyond the
// line-end finder's own look is counted as open: such a gap may merge two
// zones, and the count's verdict says so (CountVerdict::AddDistantEnds).
//
// The bridges are drawn in one fixed colour, Colour, in the processed map
// and in the viewer.
//
// Contents:
//   GapBridge    one bridge drawn across a gap
//   GapBridges   the search for the gaps and the bridging
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Color.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Tessel {

struct GapBridge {
    // The bridge's first cell (beside the line's end) and last cell (beside
    // the border it joins); the cells between them lie on the straight line.
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t x2;
    std::int32_t y2;
    // The direction from the line's end towards the border it joins.
    std::int32_t towardsX = 0;
    std::int32_t towardsY = 0;
    // The bridge's cells, from the first to the last.
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
    // The zones on its two sides once the bridges are in (ZoneSides); 0
    // before, or for a side that has no open cell.
    std::uint32_t zoneA = 0;
    std::uint32_t zoneB = 0;
};

class GapBridges {
public:
    // The colour bridges are drawn in: magenta, which no line and few maps
    // use.
    static constexpr Graphics::Color Colour{255, 0, 255, 255};
    // The widest gap that may be asked for.
    static constexpr std::int32_t MaxWidth = 16;
    // How far a gap too wide to bridge is still seen: LookFactor * (width + 1).
    static constexpr std::int32_t LookFactor = 2;

    struct Found {
        std::vector<GapBridge> bridges;
        // Ends left open that face a border ahead across a gap wider than
        // the width asked for, and no border within LineEnds::Reach.
        std::uint64_t openEnds = 0;
        // Every end found before bridging.
        std::uint64_t ends = 0;
    };

    // The bridges of the picture a labelling counted (its border cells are
    // the cells no run holds; outside the picture counts as border), for
    // gaps of 1 to `width` cells (clamped to MaxWidth; 0 or less: none).
    // Throws std::bad_alloc; Error::WorkCancelled.
    static Found Find(const ZoneLabeller& labels, std::int32_t width);

    // Labels `labels` again with the bridges' cells as border cells, then
    // fills each bridge's zoneA and zoneB (ZoneSides). Nothing is done when
    // there are no bridges. Throws std::bad_alloc; Error::WorkCancelled.
    static void Apply(ZoneLabeller& labels, std::vector<GapBridge>& bridges);

    // The zones on the two sides of a bridge: of the open cells beside its
    // cells (along edges), those left of its direction and those right of
    // it, the zone most of them hold on each side (smaller first).
    static void ZoneSides(const ZoneLabeller& labels, GapBridge& bridge);

    // Whether cell (x, y) is a cell of one of the bridges.
    static bool IsBridgeCell(const std::vector<GapBridge>& bridges, std::int32_t x, std::int32_t y);
};

}  // namespace Orvo::Tessel

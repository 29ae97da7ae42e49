// Orvo::Tessel::NarrowBorders: labels whose thick borders are thinned to
// lines one cell wide, for the zone adjacency of maps drawn with thick
// lines.
//
// The zone adjacency (ZoneAdjacency.h) finds two zones neighbours when one
// border cell has both among its eight neighbours: across a line one cell
// wide. Across a line two or more cells wide no border cell touches both
// sides, so zones that plainly face each other would be no neighbours, and
// a colouring for neighbours would give them all the same colour. Narrowed,
// the zones grow into the border cells around them, one ring of
// 4-connected steps at a time and at most `reach` rings; a border cell that
// two zones reach in the same ring stays a border, and where a grown cell
// meets a cell of another zone to its right or below, the cell becomes a
// border again: a line one cell wide where the thick line's middle was.
//
//     zone 1 | # # # # | zone 2       zone 1 | 1 1 # 2 | zone 2
//
// Lines up to 2 * reach + 1 cells wide become such seams; wider border areas
// keep the border cells beyond reach. Only the labels given are changed
// (border cells take zone numbers or stay 0); the count is not.
#pragma once

#include <cstdint>

namespace Orvo::Tessel {

// The reach the neighbour colourings use: zones facing each other across a
// line up to 2 * 4 + 1 cells wide are neighbours (the samples' lines are two
// to three cells wide, scanned or exported maps' a few more).
constexpr std::int32_t NeighbourReach = 4;

// labels: width x height, row-major, 0 for a border cell. Throws
// std::bad_alloc; Error::WorkCancelled when the work is cancelled.
void NarrowBorders(std::uint32_t* labels, std::int32_t width, std::int32_t height,
                   std::int32_t reach);

}  // namespace Orvo::Tessel

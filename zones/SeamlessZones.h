// Orvo::Tessel::SeamlessZones: the zones grown over the border cells until
// they tile the picture, for outlines that share every border.
//
// Each border cell (label 0) is given to the zone nearest to it, counting
// steps to the side (left, right, up, down) through border cells; among
// zones equally near, to the one counted first (the smallest number). The
// growth runs in waves from the zones: a wave's cells take the smallest zone
// among their neighbours of the wave before, so each cell's zone is the
// smallest of its nearest zones, and each grown zone stays 4-connected (every
// cell reaches its zone through cells of the same zone).
//
//     # # # # #         1 1 1 2 2      a line of border cells between
//     1 # # # 2   ->    1 1 1 2 2      zones 1 and 2: the middle column,
//     # # # # #         1 1 1 2 2      two steps from both, goes to 1
//
// Memory: the labels themselves (4 bytes a cell, written in place) and the
// two waves (8 bytes a cell of a wave).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvo::Tessel {

class SeamlessZones {
public:
    // Grows the zones of labels (width x height, row-major, rows rowLength
    // labels apart, 0 a border cell) over every border cell. A picture with
    // no zone keeps its labels. Answers the number of cells given to zones.
    static std::uint64_t Grow(std::uint32_t* labels, std::int32_t width, std::int32_t height,
                              std::size_t rowLength);
};

}  // namespace Orvo::Tessel

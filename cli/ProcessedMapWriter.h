// Orvo::Count::ProcessedMapWriter: writes a counted map as a PNG file.
//
// The picture has the map's full size; each pixel is its cell's colour after
// the count: zone cells in their zone's colour, border cells black as they
// were read. The rows go to the checked PNG writer (output/PngWriter): a
// palette picture when the map has at most 256 colours, RGB otherwise, and
// the file appears at its path only when it was written whole.
#pragma once

#include <cstdint>
#include <string>

#include "map/MapCell.h"

namespace Orvo::Count {

class ProcessedMapWriter {
public:
    // Writes the width x height row-major cells to path. Answers false after
    // an error box naming the path and the reason ("No space left on
    // device"); a file already at path is then left as it was.
    static bool Write(const Tessel::MapCell* cells, std::int32_t width, std::int32_t height,
                      const std::string& path);
};

}  // namespace Orvo::Count

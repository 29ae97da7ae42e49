// Orvo::Count::ProcessedMapWriter: writes a counted map as a PNG file.
//
// The picture has the map's full size; each pixel is its cell's colour after
// the count: zone cells in their zone's colour, border cells black as they
// were read. It is written through the image library with fast compression:
// as an 8-bit palette picture when the map has at most 256 colours, as 24-bit
// RGB otherwise. The writer holds the library open for its lifetime (the
// library counts its start and stop calls, so this adds to the program's own).
#pragma once

#include <cstdint>
#include <string>

#include "map/MapCell.h"

namespace Orvo::Count {

class ProcessedMapWriter {
public:
    ProcessedMapWriter();
    ~ProcessedMapWriter();
    ProcessedMapWriter(const ProcessedMapWriter&) = delete;
    ProcessedMapWriter& operator=(const ProcessedMapWriter&) = delete;

    // Writes the width x height row-major cells to path. Answers false after
    // an error box when the picture cannot be made or the file written.
    bool Write(const Tessel::MapCell* cells, std::int32_t width, std::int32_t height,
               const std::string& path) const;
};

}  // namespace Orvo::Count

// Orvo::Count::ProcessedMapWriter: writes a counted map as a PNG file.
//
// The picture has the map's full size; each pixel of a zone is its zone's
// colour, each border pixel black. The rows are made from the zone
// labeller's runs, one at a time, for the checked PNG writer
// (output/PngWriter): a palette picture when the map has at most 256
// colours, RGB otherwise, and the file appears at its path only when it was
// written whole. No picture-sized buffer is made. The cells of gap bridges,
// when there are any, are drawn in the bridges' colour (GapBridges::Colour).
#pragma once

#include <string>
#include <vector>

#include "graphics/Color.h"
#include "zones/GapBridges.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Count {

class ProcessedMapWriter {
public:
    // Writes the labeller's last result to path, zone k in colours[k]
    // (alpha is not written). Answers false after an error box naming the
    // path and the reason ("No space left on device"); a file already at
    // path is then left as it was.
    static bool Write(const Tessel::ZoneLabeller& labels,
                      const std::vector<Graphics::Color>& colours, const std::string& path,
                      const std::vector<Tessel::GapBridge>& bridges = {});
};

}  // namespace Orvo::Count

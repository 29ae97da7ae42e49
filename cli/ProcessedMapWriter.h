// Orvo::Count::ProcessedMapWriter: writes a counted map as a PNG file.
//
// The picture has the map's full size; each pixel of a zone is its zone's
// colour, each border pixel black. The rows are made from runs of zone cells,
// one row at a time, for the checked PNG writer (output/PngWriter): a palette
// picture when the map has at most 256 colours, RGB otherwise, and the file
// appears at its path only when it was written whole. No picture-sized
// buffer is made. The runs come from the zone labeller, or from a second
// reading of the file (ZoneRowNumbers) as its rows arrive. The cells of gap
// bridges, when there are any, are drawn in the bridges' colour
// (GapBridges::Colour).
//
// Zones are numbered in the order of their first cells, so the palette (the
// colours in the order they first appear in the picture) follows from the
// zones' colours and from where the first border cell lies among the zones'
// first cells, without reading the rows for it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "zones/GapBridges.h"
#include "zones/ZoneLabeller.h"
#include "zones/ZoneRowNumbers.h"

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

    using ZoneRun = Tessel::ZoneRowNumbers::Run;
    // Gives row y's runs of zone cells, left to right; asked for each row
    // once, in order from the top. What it throws, other than the core's
    // exceptions, passes through after the file was discarded.
    using ZoneRows = std::function<std::span<const ZoneRun>(std::int32_t y)>;

    // The same from rows of runs: a width x height map of colours.size() - 1
    // zones whose first border cell comes after the first cells of
    // zonesBeforeBorder zones (none: the map has no border cell).
    static bool WriteRows(std::int32_t width, std::int32_t height,
                          const std::vector<Graphics::Color>& colours,
                          std::optional<std::uint32_t> zonesBeforeBorder, const ZoneRows& rows,
                          const std::string& path);
};

}  // namespace Orvo::Count

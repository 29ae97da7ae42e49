// Orvo::Output::SvgWriter: the zones' outlines as an SVG drawing that
// renders like the processed picture: the picture's size as width, height
// and view box, a black rectangle under everything (the borders), and one
// path per zone filled with its colour (fill-rule evenodd, so holes stay
// open), in zone order, one line each, through a checked atomic file.
//
//   <svg xmlns="http://www.w3.org/2000/svg" width="W" height="H"
//        viewBox="0 0 W H" shape-rendering="crispEdges">
//   <rect width="W" height="H" fill="#000000"/>
//   <path id="zone-1" fill="#rrggbb" fill-rule="evenodd" d="M1 1H3V3H1Z"/>
//
// A path holds every ring of its zone as "M x y" followed by alternate H and
// V steps (the edges run along the pixel edges) and "Z". crispEdges keeps a
// renderer from blending the shared edges at the picture's own scale.
#pragma once

#include <span>
#include <string>

#include "graphics/Color.h"
#include "output/AtomicFile.h"

namespace Orvo::Tessel {
class ZoneOutlines;
}

namespace Orvo::Output {

class SvgWriter {
public:
    // As GeoJsonWriter::Write: the file opened here, committed on success,
    // discarded on failure or cancellation.
    static bool Write(AtomicFile& file, const Tessel::ZoneOutlines& outlines,
                      std::span<const Graphics::Color> colours);

    static bool WriteFile(const std::string& path, const Tessel::ZoneOutlines& outlines,
                          std::span<const Graphics::Color> colours, WriteFailure& failure);
};

}  // namespace Orvo::Output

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
// renderer from blending the shared edges at the picture's own scale. The
// outlines are read as GeoJsonWriter reads them (a template over the reading
// interface of Tessel::ZoneOutlines).
#pragma once

#include <span>
#include <stdexcept>
#include <string>

#include "graphics/Color.h"
#include "output/AtomicFile.h"
#include "output/OutlineText.h"

namespace Orvo::Output {

class SvgWriter {
public:
    // As GeoJsonWriter::Write: the file opened here, committed on success,
    // discarded on failure or cancellation.
    template <typename Outlines>
    static bool Write(AtomicFile& file, const Outlines& outlines,
                      std::span<const Graphics::Color> colours);

    template <typename Outlines>
    static bool WriteFile(const std::string& path, const Outlines& outlines,
                          std::span<const Graphics::Color> colours, WriteFailure& failure) {
        AtomicFile file(path);
        const bool written = Write(file, outlines, colours);
        failure = file.GetFailure();
        return written;
    }
};

template <typename Outlines>
bool SvgWriter::Write(AtomicFile& file, const Outlines& outlines,
                      std::span<const Graphics::Color> colours) {
    const std::uint32_t zones = outlines.GetZoneCount();
    if (colours.size() <= zones) {
        throw std::invalid_argument("a colour for each zone is needed");
    }
    if (!file.Open()) {
        return false;
    }
    try {
        OutlineText text(file);
        const std::int32_t width = outlines.GetWidth();
        const std::int32_t height = outlines.GetHeight();
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
             << height << "\" viewBox=\"0 0 " << width << ' ' << height
             << "\" shape-rendering=\"crispEdges\">\n"
             << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#000000\"/>\n";
        for (std::uint32_t zone = 1; zone <= zones; ++zone) {
            OutlineText::ReportZone(zone, zones);
            const auto rings = outlines.GetZoneRings(zone);
            if (rings.empty()) {
                continue;
            }
            text << "<path id=\"zone-" << zone << "\" fill=\"" << colours[zone]
                 << "\" fill-rule=\"evenodd\" d=\"";
            for (const auto& ring : rings) {
                bool start = true;
                std::int64_t lastY = 0;
                outlines.ForEachPoint(ring, [&](const auto& point) {
                    if (start) {
                        text << 'M' << point.x << ' ' << point.y;
                        start = false;
                    } else if (point.y == lastY) {
                        text << 'H' << point.x;
                    } else {
                        text << 'V' << point.y;
                    }
                    lastY = point.y;
                });
                text << 'Z';
            }
            text << "\"/>\n";
            if (!text.Pass()) {
                break;
            }
        }
        text << "</svg>\n";
        if (!text.Flush() || !file.Commit()) {
            file.Discard();
            return false;
        }
    } catch (...) {
        file.Discard();
        throw;
    }
    return true;
}

}  // namespace Orvo::Output

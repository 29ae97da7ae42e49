// The SVG writer: the drawing's head and black ground, one path line per
// zone with all its rings as H and V steps, the closing tag.
#include "output/SvgWriter.h"

#include <stdexcept>

#include "output/OutlineText.h"
#include "zones/ZoneOutlines.h"

namespace Orvo::Output {

// Streams the drawing through an OutlineText into the file, zone by zone and ring by ring, so no
// whole document is built here. Zones are numbered from 1 and index colours directly, so colours
// needs zones + 1 entries and entry 0 is not read. That check throws before Open, while later
// exceptions discard the file and are passed on. WriteFile wraps this for a path.
bool SvgWriter::Write(AtomicFile& file, const Tessel::ZoneOutlines& outlines,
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
            // A zone without rings gets no path element, so the ids in the drawing can have gaps.
            if (rings.empty()) {
                continue;
            }
            text << "<path id=\"zone-" << zone << "\" fill=\"" << colours[zone]
                 << "\" fill-rule=\"evenodd\" d=\"";
            for (const auto& ring : rings) {
                bool start = true;
                Tessel::ZoneOutlines::Point last{0, 0};
                outlines.ForEachPoint(ring, [&](const Tessel::ZoneOutlines::Point& point) {
                    // Each step writes only the coordinate that changed, so neighbouring points
                    // must differ in x or y, not both. Points (1,1), (3,1), (3,3), (1,3) give M1
                    // 1H3V3H1, and the Z after the loop draws the last edge back to the start.
                    if (start) {
                        text << 'M' << point.x << ' ' << point.y;
                        start = false;
                    } else if (point.y == last.y) {
                        text << 'H' << point.x;
                    } else {
                        text << 'V' << point.y;
                    }
                    last = point;
                });
                text << 'Z';
            }
            text << "\"/>\n";
            // Leaving the loop early does not set the result; Flush and Commit below decide it.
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

// failure is filled after success and failure alike, but stays untouched when Write throws.
bool SvgWriter::WriteFile(const std::string& path, const Tessel::ZoneOutlines& outlines,
                          std::span<const Graphics::Color> colours, WriteFailure& failure) {
    AtomicFile file(path);
    const bool written = Write(file, outlines, colours);
    failure = file.GetFailure();
    return written;
}

}  // namespace Orvo::Output

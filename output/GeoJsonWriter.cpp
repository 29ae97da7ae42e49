// The GeoJSON writer: a header line, one feature line per zone, the closing
// line, each ring's positions walked from the traced vertices.
#include "output/GeoJsonWriter.h"

#include <stdexcept>

#include "output/OutlineText.h"
#include "zones/ZoneOutlines.h"

namespace Orvo::Output {

namespace {

// Remembers the first point and repeats it after the walk, because a GeoJSON ring must end on the
// position it starts from: corners (0,0), (2,0), (2,1) become [[0,0],[2,0],[2,1],[0,0]].
void WriteRing(OutlineText& text, const Tessel::ZoneOutlines& outlines,
               const Tessel::ZoneOutlines::Ring& ring) {
    text << '[';
    Tessel::ZoneOutlines::Point first{0, 0};
    bool start = true;
    outlines.ForEachPoint(ring, [&](const Tessel::ZoneOutlines::Point& point) {
        if (start) {
            first = point;
            start = false;
        } else {
            text << ',';
        }
        text << '[' << point.x << ',' << point.y << ']';
    });
    text << ",[" << first.x << ',' << first.y << "]]";
}

}  // namespace

bool GeoJsonWriter::Write(AtomicFile& file, const Tessel::ZoneOutlines& outlines,
                          std::span<const Graphics::Color> colours) {
    const std::uint32_t zones = outlines.GetZoneCount();
    // Colours are indexed by zone number and zones count from 1, so entry 0 goes unread and 3
    // zones need 4 entries. Checking before Open means a throw here leaves the target untouched.
    if (colours.size() <= zones) {
        throw std::invalid_argument("a colour for each zone is needed");
    }
    if (!file.Open()) {
        return false;
    }
    try {
        OutlineText text(file);
        text << "{\"type\":\"FeatureCollection\",\"bbox\":[0,0," << outlines.GetWidth() << ','
             << outlines.GetHeight() << "],\"features\":[";
        bool firstFeature = true;
        for (std::uint32_t zone = 1; zone <= zones; ++zone) {
            OutlineText::ReportZone(zone, zones);
            const auto rings = outlines.GetZoneRings(zone);
            // A zone without rings gets no feature. The comma therefore depends on firstFeature,
            // not on the zone number: if zone 1 is skipped, zone 2 still starts the list without
            // one.
            if (rings.empty()) {
                continue;
            }
            const Tessel::ZoneOutlines::Box box = outlines.GetZoneBox(zone);
            const bool multi = outlines.GetZonePartCount(zone) > 1;
            text << (firstFeature ? "\n" : ",\n");
            firstFeature = false;
            text << "{\"type\":\"Feature\",\"id\":" << zone << ",\"bbox\":[" << box.minX << ','
                 << box.minY << ',' << box.maxX << ',' << box.maxY
                 << "],\"properties\":{\"zone\":" << zone
                 << ",\"cells\":" << outlines.GetZoneCells(zone) << ",\"colour\":\""
                 << colours[zone] << "\"},\"geometry\":{\"type\":\""
                 << (multi ? "MultiPolygon" : "Polygon") << "\",\"coordinates\":[";
            bool firstRing = true;
            for (const auto& ring : rings) {
                // In a MultiPolygon each outer ring closes the polygon before it and opens the
                // next, so a hole must come after its own outer ring: outer A, hole a, outer B
                // gives [[A,a],[B]]. A Polygon needs only commas.
                if (multi && ring.IsOuter()) {
                    text << (firstRing ? "[" : "],[");
                } else if (!firstRing) {
                    text << ',';
                }
                firstRing = false;
                WriteRing(text, outlines, ring);
            }
            text << (multi ? "]]}}" : "]}}");
            if (!text.Pass()) {
                break;
            }
        }
        text << "\n]}\n";
        // Commit runs only once the text has been flushed, so a regular target is never replaced
        // by a partial document. Discard may follow a failed Commit because it is idempotent.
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

bool GeoJsonWriter::WriteFile(const std::string& path, const Tessel::ZoneOutlines& outlines,
                              std::span<const Graphics::Color> colours, WriteFailure& failure) {
    AtomicFile file(path);
    const bool written = Write(file, outlines, colours);
    // Copied before the local file is destroyed; after a success its stage is None. If Write
    // throws, the caller's failure keeps its old value.
    failure = file.GetFailure();
    return written;
}

}  // namespace Orvo::Output

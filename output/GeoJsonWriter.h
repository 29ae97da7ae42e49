// Orvo::Output::GeoJsonWriter: the zones' outlines as a GeoJSON feature
// collection (RFC 7946 structure), one feature per zone in zone order, one
// feature per line, through a checked atomic file.
//
//   {"type":"FeatureCollection","bbox":[0,0,W,H],"features":[
//   {"type":"Feature","id":1,"bbox":[minX,minY,maxX,maxY],
//    "properties":{"zone":1,"cells":N,"colour":"#rrggbb"},
//    "geometry":{"type":"Polygon","coordinates":[[[x,y],...,[x,y]],...]}},
//   ...
//   ]}
//
// Coordinates are pixel corners (x right, y down, the picture's top-left
// corner at 0,0), not longitude and latitude; a GIS opens them as a plane.
// Each ring is closed (its first position again at the end), outer rings
// counter-clockwise and holes clockwise with the numbers taken as they are
// (zones/ZoneOutlines.h). A zone of one part is a Polygon, a zone of several
// a MultiPolygon. The bounding box holds the zone's cells.
//
// The outlines are any object read as Tessel::ZoneOutlines is (GetWidth,
// GetHeight, GetZoneCount, GetZoneRings, GetZoneBox, GetZoneCells,
// GetZonePartCount, ForEachPoint): the writer is a template, so that output/
// stays below zones/, which makes them.
#pragma once

#include <span>
#include <stdexcept>
#include <string>

#include "graphics/Color.h"
#include "output/AtomicFile.h"
#include "output/OutlineText.h"

namespace Orvo::Output {

class GeoJsonWriter {
public:
    // Writes the outlines into file (not opened yet: opened here) and
    // commits it; colours[zone] is each zone's colour (index 0 unused).
    // Answers false when the file failed (its failure says why); the file
    // is then discarded. Throws std::invalid_argument when a zone has no
    // colour. Reports each 1024 zones as written work; Error::WorkCancelled
    // leaves after the discard.
    template <typename Outlines>
    static bool Write(AtomicFile& file, const Outlines& outlines,
                      std::span<const Graphics::Color> colours);

    // The same to a path; on false, failure holds the stage and errno.
    template <typename Outlines>
    static bool WriteFile(const std::string& path, const Outlines& outlines,
                          std::span<const Graphics::Color> colours, WriteFailure& failure) {
        AtomicFile file(path);
        const bool written = Write(file, outlines, colours);
        failure = file.GetFailure();
        return written;
    }

private:
    template <typename Outlines, typename Ring>
    static void WriteRing(OutlineText& text, const Outlines& outlines, const Ring& ring) {
        text << '[';
        std::int64_t firstX = 0;
        std::int64_t firstY = 0;
        bool start = true;
        outlines.ForEachPoint(ring, [&](const auto& point) {
            if (start) {
                firstX = point.x;
                firstY = point.y;
                start = false;
            } else {
                text << ',';
            }
            text << '[' << point.x << ',' << point.y << ']';
        });
        text << ",[" << firstX << ',' << firstY << "]]";
    }
};

template <typename Outlines>
bool GeoJsonWriter::Write(AtomicFile& file, const Outlines& outlines,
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
        text << "{\"type\":\"FeatureCollection\",\"bbox\":[0,0," << outlines.GetWidth() << ','
             << outlines.GetHeight() << "],\"features\":[";
        bool firstFeature = true;
        for (std::uint32_t zone = 1; zone <= zones; ++zone) {
            OutlineText::ReportZone(zone, zones);
            const auto rings = outlines.GetZoneRings(zone);
            if (rings.empty()) {
                continue;
            }
            const auto box = outlines.GetZoneBox(zone);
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

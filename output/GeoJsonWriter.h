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
// (ZoneOutlines.h). A zone of one part is a Polygon, a zone of several a
// MultiPolygon. The bounding box holds the zone's cells.
#pragma once

#include <span>
#include <string>

#include "graphics/Color.h"
#include "output/AtomicFile.h"

namespace Orvo::Tessel {
class ZoneOutlines;
}

namespace Orvo::Output {

class GeoJsonWriter {
public:
    // Writes the outlines into file (not opened yet: opened here) and
    // commits it; colours[zone] is each zone's colour (index 0 unused).
    // Answers false when the file failed (its failure says why) or a zone
    // has no colour; the file is then discarded. Reports each 1024 zones as
    // written work; Error::WorkCancelled leaves after the discard.
    static bool Write(AtomicFile& file, const Tessel::ZoneOutlines& outlines,
                      std::span<const Graphics::Color> colours);

    // The same to a path; on false, failure holds the stage and errno.
    static bool WriteFile(const std::string& path, const Tessel::ZoneOutlines& outlines,
                          std::span<const Graphics::Color> colours, WriteFailure& failure);
};

}  // namespace Orvo::Output

// The vector save command: the shown map's zones as outlines along the cells'
// edges, written as GeoJSON or SVG (output/GeoJsonWriter.h,
// output/SvgWriter.h) by the extension of the name chosen, through the same
// checked, atomic writes as every output: the file appears whole or not at
// all, and a file already at the target keeps its bytes when the write fails.
// Each zone has the colour it has on screen and its count number.
//
// A failure is shown in an error box under "Harita Kaydetme Hatası" naming
// the file and the reason, and the answer is false. The picture that was
// opened is never written over.
//
// Contents:
//   ChooseZoneVectorFile   the save dialog
//   SaveZoneVectors        the write
#pragma once

#include <QString>

class QWidget;

namespace Orvo::Tessel {
class Map;
}

// Asks for the file in a save dialog (GeoJSON or SVG) in the opened
// picture's folder; an empty name when cancelled. A name without an
// extension gets that of the filter chosen.
QString ChooseZoneVectorFile(QWidget* parent, const QString& inputPath);

// Writes map's zones to path; inputPath is the picture the map was made from.
bool SaveZoneVectors(const Orvo::Tessel::Map& map, const QString& path, const QString& inputPath);

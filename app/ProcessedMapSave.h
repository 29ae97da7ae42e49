// The save command's writing: the processed map at full size, one pixel per
// cell in the colour the cell has (the colours on screen), as a PNG file,
// through the checked, atomic PNG writer: the file appears whole or not at
// all, and a file already at the target keeps its bytes when the write fails.
//
// A failure is shown in an error box under "Harita Kaydetme Hatası" naming
// the file and the reason, and the answer is false. The picture that was
// opened is never written over.
#pragma once

#include <QString>

namespace Orvo::Tessel {
class Map;
}

// Writes map to path; inputPath is the picture the map was made from.
bool SaveProcessedMap(const Orvo::Tessel::Map& map, const QString& path, const QString& inputPath);

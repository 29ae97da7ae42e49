// The texts of halvora-count, in one place: the captions under which it shows
// failures and its own messages. The core's messages keep their own texts.
#pragma once

#include <string>
#include <string_view>

#include "map/MapTexts.h"

namespace Orvo::Count::CountTexts {

// Captions of the workflow steps, as the viewer uses them for failures that
// leave a constructor: loading the picture, building and counting the map.
inline const std::u16string CaptionLoad(Tessel::Texts::CaptionLoad);
inline const std::u16string CaptionProcess(Tessel::Texts::CaptionProcess);

// The tool's own failures are shown as "halvora-count: message".
inline const std::u16string CaptionTool = u"halvora-count";
// FirstFrameOnly1 frames FirstFrameOnly2: a counted file of several frames.
inline const std::u16string FirstFrameOnly1 = u"only the first of the file's ";
inline const std::u16string FirstFrameOnly2 = u" frames (pages, icon entries) was counted";

inline const std::u16string NothingToWrite = u"the map has no cells to write";
inline const std::u16string NoMemoryForPicture = u"not enough memory for the processed picture";
inline const std::u16string CannotWrite = u"cannot write the processed picture to ";
inline const std::u16string CannotWriteThe = u"cannot write the ";
inline const std::u16string StatisticsContents = u"zone statistics";
inline const std::u16string AdjacencyContents = u"zone adjacency";
inline const std::u16string BridgesContents = u"gap bridges";
inline const std::u16string CannotWriteLabels = u"cannot write the label image to ";
inline const std::u16string CannotWritePolygons = u"cannot write the zone outlines to ";
inline const std::u16string TooManyZones = u"more zones than a count can hold: ";
inline const std::u16string TooManyColours =
    u"the neighbouring zones need more colours than the palette has: ";
inline const std::u16string CannotOpen = u"cannot open ";
inline const std::u16string EmptyImage = u"the picture has no pixels: ";
inline const std::u16string CountFailed = u"the zones could not all be counted: ";

}  // namespace Orvo::Count::CountTexts

// Orvo::Tessel::StreamedJudge: the verdict of a count read a row at a time.
//
// CountVerdict::Judge looks at the whole picture once it is counted; a
// streamed count (StreamedLabeller) never holds it. Every figure of the
// verdict can be gathered as the rows pass, though: the dark and near-black
// pixels row by row, the line ends over a window of seven rows
// (LineEnds::Scanner), the specks and the largest zone from the zones'
// areas as they close. For the same pixels under the same threshold rule the
// verdict is the one Judge gives.
//
// Under the automatic rule a pixel's border is found from its neighbours on
// every side, some rows later (DarkLineRows): the judge then takes the rows
// of the border mask as they come out, and the dark grey pixels counted on
// the way, instead of the pixel rows. That rule takes every near-black pixel
// as border, so no near-black pixel is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zones/BorderSetting.h"
#include "zones/CountVerdict.h"
#include "zones/LineEnds.h"

namespace Orvo::Tessel {

class StreamedJudge {
public:
    // A picture `width` cells wide (at least 1), counted under `setting`.
    // Throws std::invalid_argument for no width.
    StreamedJudge(std::int32_t width, BorderSetting setting);
    StreamedJudge(const StreamedJudge&) = delete;
    StreamedJudge& operator=(const StreamedJudge&) = delete;

    // The next row from the top, the same pixels the labeller was given:
    // width pixels of four bytes (blue, green, red, alpha). Throws
    // Error::WorkCancelled when the calling thread's work is cancelled.
    // Throws std::logic_error under the automatic rule.
    void AddPixelRow(const std::uint8_t* bgra);
    // Under the automatic rule only (std::logic_error otherwise): the next
    // row of the border mask from the top (width bytes, 1 for a border
    // cell), and the dark grey pixels of the picture, once all have come.
    void AddBorderRow(const std::uint8_t* border);
    void SetDarkPixels(std::uint64_t darkPixels);
    // A zone of the count, once each, in any order.
    void AddZone(std::uint64_t area);
    // The verdict, once every row and zone has come. No row may follow.
    CountVerdict Finish();

private:
    std::int32_t width;
    BorderSetting setting;
    BorderRule rule;
    std::uint8_t darkLimit;
    std::uint64_t rows = 0;
    std::uint64_t largestZone = 0;
    CountVerdict verdict;
    LineEnds::Scanner ends;
};

}  // namespace Orvo::Tessel

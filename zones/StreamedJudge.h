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
// The automatic rule decides a pixel from its neighbours on every side: a
// count under it is never streamed, and a judge for it is refused.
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
    // Throws std::invalid_argument for the automatic rule or no width.
    StreamedJudge(std::int32_t width, BorderSetting setting);
    StreamedJudge(const StreamedJudge&) = delete;
    StreamedJudge& operator=(const StreamedJudge&) = delete;

    // The next row from the top, the same pixels the labeller was given:
    // width pixels of four bytes (blue, green, red, alpha). Throws
    // Error::WorkCancelled when the calling thread's work is cancelled.
    void AddPixelRow(const std::uint8_t* bgra);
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

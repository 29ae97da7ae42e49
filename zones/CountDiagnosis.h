// Orvo::Tessel::CountDiagnosis: what a careful user wants to know after a
// count, to judge whether the count can be trusted.
//
// - Near-black pixels that are not borders. A border is exactly black (or
//   within the border rule's threshold); a map saved as JPEG or drawn with
//   anti-aliased lines has dark pixels along its lines that look black but
//   are not, so its lines leak and zones merge. Counted: pixels whose red,
//   green and blue are all at most NearBlackLimit and that the rule does not
//   take as border. When there are any, a threshold of about NearBlackLimit
//   (BorderRule) is the remedy to suggest.
// - Zones of one cell: specks of noise, or a dotted line's gaps.
// - Zones touching the picture's edge: open to the outside, often the
//   background rather than a zone of the map.
// - The largest zone and its share of all pixels: a gap in a border merges
//   two zones, and a leak through many lines makes one zone most of the map.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "zones/BorderRule.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Tessel {

struct CountDiagnosis {
    // The largest channel value of a near-black pixel. 32 of 255 is an eighth
    // of full scale, too dark to tell from black on a screen. A map of twelve
    // light zones and one-pixel black lines saved as JPEG at quality 95 came
    // back with none of its 856 line pixels black, all of them at 31 or below
    // (177 above 15) and every zone pixel above 127; dark zone colours (navy
    // 0,0,128, dark grey 64,64,64) stay above the limit too.
    static constexpr std::uint8_t NearBlackLimit = 32;

    std::uint64_t nearBlackPixels = 0;
    std::uint32_t oneCellZones = 0;
    std::uint32_t edgeZones = 0;
    // The zone with the most cells (the first of them in zone order), 0 when
    // there is no zone; its cells and their share of all pixels (0 to 1).
    std::uint32_t largestZone = 0;
    std::uint64_t largestZoneCells = 0;
    double largestZoneShare = 0.0;

    // Diagnoses a count. pixels: width * height pixels of four bytes, blue,
    // green, red, alpha in memory, rows from the top without padding; labels:
    // the count's label per pixel (0 border, zones 1..zoneCount); rule: the
    // border rule the count used. Throws std::invalid_argument for a negative
    // side, missing buffers when there are pixels, or a label above
    // zoneCount; std::bad_alloc; Error::WorkCancelled when the calling
    // thread's work is cancelled.
    static CountDiagnosis Diagnose(const std::uint8_t* pixels, const std::uint32_t* labels,
                                   std::int32_t width, std::int32_t height, std::uint32_t zoneCount,
                                   BorderRule rule);

    // The near-black pixels alone, without labels: the first figure of
    // Diagnose for the same pixels and rule. Throws std::invalid_argument
    // for a negative side or missing pixels, Error::WorkCancelled.
    static std::uint64_t CountNearBlackPixels(const std::uint8_t* pixels, std::int32_t width,
                                              std::int32_t height, BorderRule rule);

    // A near-black pixel (blue, green, red, alpha in memory) that the rule
    // does not take as a border.
    static constexpr bool IsNearBlackNonBorder(const std::uint8_t* pixel, BorderRule rule) {
        return std::max({pixel[0], pixel[1], pixel[2]}) <= NearBlackLimit && !rule.IsBorder(pixel);
    }

    // The same from a labeller's result instead of a label per pixel (the
    // zones' areas and their runs; no picture-sized array is needed): pixels
    // of the labeller's size, rows `stride` bytes apart, labelled under
    // `rule`. Throws std::invalid_argument for a stride shorter than a row or
    // missing pixels when there are pixels; Error::WorkCancelled.
    static CountDiagnosis Diagnose(const std::uint8_t* pixels, std::size_t stride,
                                   const ZoneLabeller& labels, BorderRule rule);

    // The same once the near-black pixels have been counted as the rows
    // passed (CountNearBlackPixels row by row): the rest comes from the
    // labeller alone.
    static CountDiagnosis Diagnose(std::uint64_t nearBlackPixels, const ZoneLabeller& labels);

    friend bool operator==(const CountDiagnosis&, const CountDiagnosis&) = default;
};

}  // namespace Orvo::Tessel

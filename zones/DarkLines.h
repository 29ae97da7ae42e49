// Orvo::Tessel::DarkLines: the automatic border rule, which finds the lines
// of a map whose black lines were lightened on the way (saved as JPEG,
// scanned, drawn smoothed) as a person sees them: darker than what lies on
// both sides of them.
//
// A pixel's brightness is its largest channel (a border is dark in all three
// channels). A pixel is a border pixel when
//
//   - its brightness is at most DarkLimit (as dark as black on a screen), or
//   - it lies in a valley: along one of the four directions (across a
//     horizontal, vertical or diagonal line) it belongs to a run of one to
//     MaxWidth pixels, each at most ValleyLimit, whose brightest is darker
//     than the pixels just outside the run on both sides by a quarter of
//     the darker of them (IsValley; a flank is the pixel beside the run, or
//     the one beyond it where the brightness still rises), and even: none
//     of its pixels is a third of the way from its darkest up to the flanks
//     (IsEven), so a blurred line's lighter shoulders are not taken with it.
//
//        brightness across a line:   220 215 | 90 60 | 210 225
//                                              ^^^^^  a valley of width 2:
//                                              both taken, the flanks not
//
// Then a line found with a gap of one or two pixels is closed where the gap's
// pixels are darker, even a little, than both sides across the line: JPEG
// lightens a line pixel here and there, and leaves it darker than its
// surroundings. Last, a pixel taken whose four neighbours are taken too and
// darker than it by PeakContrast or a quarter of its brightness, itself at
// least PeakLimit, is a zone of one pixel between lines (the compression
// darkens it towards the lines around it) and is left to be a zone.
//
// Beyond the picture's edge the picture is mirrored: a line along the edge
// has the zone beside it on both sides, and a zone pixel at the edge a
// little darker than its zone has its own zone beyond it, not a brighter
// one (which would make a valley of it and cut specks off the zone).
//
// Only the valley's own pixels are taken, never its flanks, so a line stays
// as thin as it was drawn and the zones keep their area. A colour edge
// (a bright zone beside a darker one) is no valley: one side is not brighter.
//
// A picture without a single dark pixel that is not black (every channel at
// most DarkLimit, one of them above 0) was never blurred: it is counted by
// the exact rule, so a map drawn in exact black counts exactly as under the
// default rule.
//
// The rule runs a row at a time over a window of rows (DarkLineRows.h).
// The searches run where they can hold only: a branch-free pass per row
// (which the compiler vectorises) marks the pixels where a valley may start
// along each direction, or a gap may be closed, from necessary conditions
// on their neighbours; the borders found are those of the searches alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "zones/ZoneLabeller.h"

namespace Orvo::Tessel {

class DarkLines {
public:
    static constexpr std::uint8_t DarkLimit = 32;
    // A valley's pixels are darker than its flanks by a quarter of the
    // darker flank's brightness, and by at least MinContrast.
    static constexpr int MinContrast = 16;
    static constexpr int ValleyLimit = 192;
    // How much darker than both sides across it a gap of a found line must
    // be to close it.
    static constexpr int GapContrast = 8;
    static constexpr std::int32_t MaxWidth = 3;
    // A pixel enclosed by border pixels at least this bright, and brighter
    // than each of them by PeakContrast or a quarter of its own, is a zone.
    static constexpr int PeakLimit = 64;
    static constexpr int PeakContrast = 24;

    // Whether a run whose brightest pixel is `run` is a valley between flanks
    // whose darker is `flank`.
    static constexpr bool IsValley(int run, int flank) {
        return run + std::max(MinContrast, flank / 4) <= flank;
    }
    // Whether a run of pixels from `darkest` to `brightest` is one line
    // rather than a thinner line with its blurred flanks: every pixel of it
    // is nearer the darkest than a third of the way up to the flank.
    static constexpr bool IsEven(int brightest, int darkest, int flank) {
        return 3 * (brightest - darkest) <= flank - darkest;
    }

    // Sets mask[y * width + x] to 1 for the border pixels under the automatic
    // rule, 0 for the others. Throws std::invalid_argument for a negative
    // side, missing buffers or rows shorter than width * 4;
    // Error::WorkCancelled.
    static void FindBorders(const std::uint8_t* pixels, std::size_t stride, std::int32_t width,
                            std::int32_t height, std::uint8_t* mask);

    // Whether a pixel has every channel at most DarkLimit and one above 0:
    // without one, the automatic rule is the exact one. Throws as
    // FindBorders; stops at the first row with one.
    static bool HasDarkGrey(const std::uint8_t* pixels, std::size_t stride, std::int32_t width,
                            std::int32_t height);

    // Labels the pixels under the automatic rule (its rows found a window
    // at a time by DarkLineRows, unless the picture has no dark grey pixel:
    // then the exact rule labels it). Answers the number of zones;
    // darkGreyPixels, when given, receives the number of pixels with every
    // channel at most DarkLimit and one above 0.
    static std::uint32_t Label(ZoneLabeller& labeller, const std::uint8_t* pixels,
                               std::int32_t width, std::int32_t height, std::size_t stride,
                               std::uint64_t* darkGreyPixels = nullptr);
};

}  // namespace Orvo::Tessel

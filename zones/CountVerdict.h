// Orvo::Tessel::CountVerdict: whether a count may be wrong, and why.
//
// A count is judged on the picture as it was counted: the border cells are
// those the count's rule took (the cells no run of the labelling holds),
// whatever rule that was. Four doubts, each with a figure:
//
//   near_black_pixels  pixels at most DarkLimit(setting) in every channel
//                      that the rule did not take as borders: the lines of a
//                      JPEG-saved or smoothed map that leak
//   line_ends          border lines that stop in the open, away from the
//                      picture's edge (LineEnds.h): a gap merges two zones.
//                      On a picture without dark pixels that are not black,
//                      only the ends that face another border across a gap
//                      of at most LineEnds::Reach cells: a line drawn to end
//                      in the middle of a zone is a spoke there, not a gap
//   specks             zones of at most SpeckCells cells, when the picture
//                      has dark pixels that are not black: noise closed in by
//                      dark dots rather than zones
//   largest_zone       the share of the picture held by one zone, when it is
//                      at least MostOfTheMap and the picture has dark pixels
//                      that are not black: many lines leaked at once
//
// A map drawn in exactly black closed lines on colours brighter than the
// near-black limit has none of them: its pixels are black or bright, and its
// lines end only on lines or at the edge. Specks and one large zone alone
// are ordinary on such maps (a grid of 2 x 2 zones, a map of one sea) and
// raise no doubt there; a picture that went through lossy compression always
// has dark pixels that are not black along its lines.
//
// Contents:
//   CountDoubt     one reason a count may be wrong, with its figure
//   CountVerdict   the judgement of a count
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zones/BorderSetting.h"
#include "zones/LineEnds.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Tessel {

struct CountDoubt {
    enum class Reason { NearBlackPixels, LineEnds, Specks, LargestZone };
    Reason reason;
    // A count of pixels, ends or zones; for LargestZone the share (0 to 1).
    double figure;

    // The reason's name in machine-readable output ("near_black_pixels", ...).
    const char* Name() const;

    friend bool operator==(const CountDoubt&, const CountDoubt&) = default;
};

struct CountVerdict {
    // The largest channel value of a near-black pixel under the exact rule
    // and the automatic one; a threshold rule looks this far above its own
    // threshold.
    static constexpr std::uint8_t NearBlackLimit = 32;
    // The largest zone that is a speck.
    static constexpr std::uint64_t SpeckCells = 3;
    // The share of the picture that is most of the map.
    static constexpr double MostOfTheMap = 0.5;
    // How many line ends are kept for showing where they are.
    static constexpr std::size_t EndsKept = 16;

    // The doubts raised, in the order of Reason; empty: the count can be
    // trusted.
    std::vector<CountDoubt> doubts;
    // The figures behind them, raised or not.
    std::uint64_t nearBlackPixels = 0;  // not taken as borders
    std::uint64_t darkPixels = 0;       // not black, every channel at most NearBlackLimit
    std::uint64_t lineEnds = 0;
    std::uint64_t specks = 0;
    double largestZoneShare = 0.0;
    // The first line ends in row-major order (at most EndsKept), facing a
    // border or not.
    std::vector<LineEnds::End> ends;

    bool IsDoubtful() const { return !doubts.empty(); }

    // The largest channel value of a pixel the near_black_pixels doubt
    // counts when the rule did not take it as border.
    static std::uint8_t DarkLimit(BorderSetting setting);

    // Judges a labelling of pixels (four bytes each, blue, green, red,
    // alpha; rows `stride` bytes apart, of the labeller's size) made under
    // `setting`. Throws std::invalid_argument for missing pixels or rows
    // shorter than the labeller's; std::bad_alloc; Error::WorkCancelled when
    // the calling thread's work is cancelled.
    static CountVerdict Judge(const std::uint8_t* pixels, std::size_t stride,
                              const ZoneLabeller& labels, BorderSetting setting);

    // Judges a labelling under the automatic rule (DarkLines::Label) without
    // its pixels: that rule takes every pixel at most NearBlackLimit as
    // border, so none is left out, and `darkPixels` (as the labelling
    // counted them) is the one figure Judge would read the pixels for. The
    // verdict Judge gives; throws as Judge.
    static CountVerdict JudgeAutomatic(const ZoneLabeller& labels, std::uint64_t darkPixels);

    // Raises the doubts from the figures above (the line ends as found by
    // LineEnds over the border the count took): the last step of Judge and
    // of a judgement made a row at a time (StreamedJudge.h).
    void Conclude(const LineEnds::Found& found);

    // Adds line ends that face a border ahead farther away than the finder's
    // own look (LineEnds::Reach), as a gap bridger found them left open
    // (GapBridges.h): gaps too wide to bridge. On a picture with dark pixels
    // that are not black every end already counts, and nothing is added.
    void AddDistantEnds(std::uint64_t ends);

private:
    // The figures from the zones' areas and the line ends, then the doubts:
    // the steps of Judge after the pixels.
    void JudgeZones(const ZoneLabeller& labels);
};

}  // namespace Orvo::Tessel

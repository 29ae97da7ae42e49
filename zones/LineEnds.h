// Orvo::Tessel::LineEnds: the ends of border lines that stop in the open.
//
// A closed map's lines end only on other lines or at the picture's edge. A
// line that stops in the middle of a zone is either drawn so on purpose (a
// spoke) or broken (a gap, which merges the zones on its two sides). The
// finder answers the second kind's candidates: border cells where a thin
// line comes in from one side and stops.
//
// A border cell T is an end when, looking at the rings of cells around it
// (ring k: the cells at chessboard distance k), the line it belongs to
//
//   - touches ring 1 in one arc of one to three cells (the rest of ring 1
//     is open: the line comes in from one side only), and
//   - crosses rings 2 and 3 in one arc of at most three cells each, counting
//     only the border cells joined to T through border cells no farther away
//     (so the line behind T is thin and runs on for at least three cells).
//
//             . . . . . . .        . . . . . . .     . . . . . . .
//             . . . . . . .        . . . . . . .     . . . . . . .
//             . . . . . . .        . . . . . . .     . . . . . . .
//             . . . T . . .        . . . T . . .     . . . T . . .
//             . . . # . . .        . . # . . . .     # # # # # # #
//             . . . # . . .        . # . . . . .
//             . . . # . . .        # . . . . . .
//              an end               an end           not an end: the
//                                                    line behind T is
//                                                    not thin (a bump)
//
// Outside the picture counts as border, so a line that runs into the edge
// never ends there (the edge joins it to a wide border).
// The short stubs of one to three cells that some drawings leave at the
// joints of lines are not ends (ring 2 or 3 then meets the wide joint), nor
// are bumps on a line, nor single dark dots (they touch nothing).
//
// Thick lines. The rings meet the flat tip of a line three or more cells
// thick in more than three cells, so the test above never sees it end. Such
// a line is looked at again on the border worn down by `depth` cells (a
// cell stays when every cell at most `depth` steps along edges away is
// border, so that a slanting line worn down stays joined), for depth 1 to
// MaxDepth: a line 2 * depth + 1 or 2 * depth + 2 cells thick is one or two
// cells thick there, and its tip, `depth` cells inside the drawn tip, is
// tested as above. Wearing down also breaks a thick line where it narrows
// for a stretch, so an end found there counts only when the drawn border
// confirms it: on the rings depth + 1 and depth + 2 around the cell, the
// border joined to it lies in one arc, behind it, and about half the ring
// or more ahead of it is open.
//
//      . . . . . . .      . . . # . . .
//      . # # # # . .      . . . # . . .     the same worn-down end (T,
//      . # # T # . .      . # # T # . .     depth 1) with the drawn line
//      . # # # # . .      . # # # # . .     going on through a neck:
//      . # # # # . .      . # # # # . .     no end
//      an end, depth 1
//
// Each line is seen at one depth only: at a smaller depth its tip is too
// thick to be an end, at a larger one it is gone. The tip of a line two
// cells thick (drawn or worn down) has two cells that pass the test; the
// line ends once, at the first of them in row-major order.
//
// An end that faces another border cell within Reach (a line across a gap,
// or the picture's edge) is told apart from one with open space all around
// it, which may be a spoke drawn on purpose. For an end found at a depth, the
// border it faces lies within depth + Reach of it in the drawn picture.
//
// A finder that wants the ends of short lines too (a gap bridger: a gap
// punched three cells from a joint leaves a line of three cells behind each
// end) asks for fewer thin rings: with thinRings 2, the line behind the end
// need only cross rings 1 and 2 thin, and ring 3 may meet a joint.
//
// The cells come row by row, from a callback or pushed (Scanner), so the
// finder works on any border picture: the runs of a labelling (what was
// counted), a mask being made before a labelling, or the rows of a picture
// read a row at a time. It keeps 2 * (Reach + MaxDepth) + 1 rows at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zones/ZoneLabeller.h"

namespace Orvo::Tessel {

namespace LineEndsDetail {

// LineEnds::ArcLength for every pattern, made once by the compiler.
constexpr std::array<std::uint8_t, 256> MakeArcLengths() {
    std::array<std::uint8_t, 256> lengths{};
    for (int ring = 0; ring < 256; ++ring) {
        int length = 0;
        int starts = 0;
        for (int i = 0; i < 8; ++i) {
            if ((ring >> i) & 1) {
                ++length;
                starts += ((ring >> ((i + 7) % 8)) & 1) == 0;
            }
        }
        lengths[static_cast<std::size_t>(ring)] =
            static_cast<std::uint8_t>(starts == 1 ? length : 0);
    }
    return lengths;
}

}  // namespace LineEndsDetail

class LineEnds {
public:
    struct End {
        std::int32_t x;
        std::int32_t y;
        // Another border cell lies within Reach of the end, not joined to it
        // there: the end faces a line (or the picture's edge) across a gap.
        bool facing;
        // 0 for a line of one or two cells; for a thicker line, how far the
        // end lies inside its drawn tip (the depth it was found at).
        std::int32_t depth = 0;
        friend bool operator==(const End&, const End&) = default;
    };

    // How many ends were found, and how many of them face another border.
    struct Found {
        std::uint64_t ends = 0;
        std::uint64_t facing = 0;
    };

    // How far the line behind an end is followed (the outermost ring).
    static constexpr std::int32_t Reach = 3;
    // The widest crossing of a ring by a thin line.
    static constexpr std::int32_t ThinCrossing = 3;
    // The deepest wearing down: ends of lines up to 2 * MaxDepth + 2 cells
    // thick are found.
    static constexpr std::int32_t MaxDepth = 6;

    // The ends of a border picture of width x height cells. fillRow(y, row)
    // sets row[0..width-1] to 1 for the border cells of row y and 0 for the
    // others (it is called once per row, top to bottom). Answers the number
    // of ends and of those facing a border; the first `keep` of them, in row-major order, are
    // appended to *ends when ends is not null. Throws std::bad_alloc, Error::WorkCancelled when the
    // calling thread's work is cancelled.
    template <typename FillRow>
    static Found Find(std::int32_t width, std::int32_t height, FillRow&& fillRow,
                      std::vector<End>* ends = nullptr, std::size_t keep = 0,
                      std::int32_t thinRings = Reach);

    // The ends of what a labelling counted: a cell is a border cell when no
    // run of the labeller holds it.
    static Found Find(const ZoneLabeller& labels, std::vector<End>* ends = nullptr,
                      std::size_t keep = 0, std::int32_t thinRings = Reach);

    // Whether the cell at the centre of a window of (2 * Reach + 1) squared
    // cells, row-major, 1 for border, is an end (the test above); when it is
    // and facing is not null, *facing says whether a border cell of the
    // window is not joined to it. The line behind must cross rings 1 to
    // thinRings (1 to Reach) thin.
    static bool IsEnd(const std::uint8_t* window, bool* facing = nullptr,
                      std::int32_t thinRings = Reach);

    // The finder fed a row at a time, top to bottom, for a picture that
    // arrives row by row (a streamed count): it looks at row y once row
    // y + Reach + MaxDepth has come, and at the last rows when the picture
    // ends. The ends are those Find answers for the same rows.
    class Scanner {
    public:
        // A picture `width` cells wide (at least 1); ends and keep as Find's.
        explicit Scanner(std::int32_t width, std::vector<End>* ends = nullptr, std::size_t keep = 0,
                         std::int32_t thinRings = Reach);
        // The next row's cells, width of them, to be set to 1 for border and
        // 0 for the others, then RowFilled().
        std::uint8_t* NextRow() { return Drawn(rows) + Outer; }
        // Wears the rows down and looks for ends in the row Reach + MaxDepth
        // rows above the one just filled. Throws Error::WorkCancelled when the
        // calling thread's work is cancelled.
        void RowFilled();
        // Looks at the rows not yet looked at (the rows below the picture
        // are border) and answers what was found. No row may follow.
        Found Finish();

    private:
        // How far around a cell the drawn rows are looked at.
        static constexpr std::int32_t Outer = Reach + MaxDepth;
        static constexpr std::int32_t DrawnSide = 2 * Outer + 1;
        static constexpr std::int32_t WornSide = 2 * Reach + 1 + MaxDepth;
        static constexpr std::int32_t Side = 2 * Reach + 1;
        // Drawn row y lives in slot y mod DrawnSide, padded with Outer border
        // cells on both sides; worn row y of depth d in slot y mod WornSide of
        // worn[d - 1], padded with Reach border cells.
        std::uint8_t* Drawn(std::int64_t y) {
            return drawn.data() + Wrap(y, DrawnSide) * drawnPadded;
        }
        std::uint8_t* Worn(std::int32_t depth, std::int64_t y) {
            return worn[static_cast<std::size_t>(depth - 1)].data() +
                   Wrap(y, WornSide) * wornPadded;
        }
        // Whether worn row y of depth d holds a border cell inside the picture.
        std::uint8_t& WornAny(std::int32_t depth, std::int64_t y) {
            return wornAny[static_cast<std::size_t>(depth - 1) * WornSide + Wrap(y, WornSide)];
        }
        static std::size_t Wrap(std::int64_t y, std::int32_t side) {
            return static_cast<std::size_t>(((y % side) + side) % side);
        }
        // Pushes the newest drawn row through the wearing down, then looks at
        // row `look` when it is one of the picture's.
        void Advance(std::int64_t height);
        void WearDown(std::int32_t depth, std::int64_t y);
        void LookRow(std::int64_t y);
        void LookDrawn(std::int64_t y);
        void LookWorn(std::int32_t depth, std::int64_t y);

        std::int32_t width;
        std::size_t drawnPadded;
        std::size_t wornPadded;
        std::vector<End>* ends;
        std::size_t keep;
        std::int32_t thinRings;
        std::int64_t rows = 0;  // rows filled
        Found found;
        std::vector<std::uint8_t> drawn;
        std::array<std::vector<std::uint8_t>, MaxDepth> worn;
        std::array<std::uint8_t, MaxDepth * WornSide> wornAny{};
        std::vector<End> rowEnds;    // the ends of the row looked at, by x
        std::vector<End> keptEnds;   // those of them that count
        std::vector<End> aboveEnds;  // those that counted in the row above
        std::array<std::uint8_t, Side * Side> window{};
        std::array<std::uint8_t, DrawnSide * DrawnSide> drawnWindow{};
    };

    // For each pattern of ring 1 (bit i for the i-th cell clockwise from the
    // top-left), the length of its one arc of border cells, or 0 when the
    // border cells form no arc or more than one, or fill the ring.
    static constexpr std::uint8_t ArcLength(std::uint8_t ring) { return ArcLengths[ring]; }

private:
    static constexpr std::array<std::uint8_t, 256> ArcLengths = LineEndsDetail::MakeArcLengths();
};

template <typename FillRow>
LineEnds::Found LineEnds::Find(std::int32_t width, std::int32_t height, FillRow&& fillRow,
                               std::vector<End>* ends, std::size_t keep, std::int32_t thinRings) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    Scanner scanner(width, ends, keep, thinRings);
    for (std::int32_t y = 0; y < height; ++y) {
        fillRow(y, scanner.NextRow());
        scanner.RowFilled();
    }
    return scanner.Finish();
}

}  // namespace Orvo::Tessel

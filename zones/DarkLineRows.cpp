// Orvo::Tessel::DarkLineRows: rings of brightness and mark rows, and the
// rule's three steps on them, each through a table of row pointers.
#include "zones/DarkLineRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "error/WorkProgress.h"
#include "zones/DarkLines.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Tessel {

namespace {

// The padding each brightness row has on both sides, and the rows a step
// reads above and below its own.
constexpr std::int32_t Pad = DarkLines::MaxWidth + 1;
static_assert(DarkLineRows::Window > DarkLineRows::Delay + 1, "the rows a step reads are held");

// The four directions across which a line is looked for: horizontal,
// vertical, falling and rising.
struct Step {
    std::ptrdiff_t dx;
    std::int32_t dy;
};
constexpr Step Steps[4] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
// The direction across each one.
constexpr int Across[4] = {1, 0, 3, 2};

// The brightness of a valley's flank: the pixel next to the run, or, when
// the slope still rises beyond it (the compression spreads a line's darkness
// over its neighbour), the next one out.
int Flank(int next, int beyond, int run) {
    return next > run ? std::max(next, beyond) : next;
}

struct RowFigures {
    unsigned darkGrey;
    bool middle;
};

// Writes each pixel's brightness (its largest channel) to out and whether
// it is as dark as black to marks; answers how many pixels of the row are
// dark but not black and whether one is from 1 to ValleyLimit. Distinct
// buffers: the loop vectorises.
RowFigures MeasureRow(const std::uint8_t* __restrict pixel, std::uint8_t* __restrict out,
                      std::uint8_t* __restrict marks, std::size_t w) {
    unsigned darkGrey = 0;
    unsigned middle = 0;
    for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t brightest =
            std::max(pixel[4 * x], std::max(pixel[4 * x + 1], pixel[4 * x + 2]));
        out[x] = brightest;
        marks[x] = brightest <= DarkLines::DarkLimit;
        // 1 to a limit: the subtraction wraps 0 round to the largest value.
        const auto lessOne = static_cast<std::uint8_t>(brightest - 1);
        darkGrey += lessOne < DarkLines::DarkLimit;
        middle |= lessOne < DarkLines::ValleyLimit;
    }
    return {darkGrey, middle != 0};
}

// The largest brightness of a run that is a valley between flanks of
// `flank` (IsValley), 0 when none is; on bytes.
constexpr std::uint8_t DeepestRun(std::uint8_t flank) {
    const std::uint8_t contrast = std::max(static_cast<std::uint8_t>(DarkLines::MinContrast),
                                           static_cast<std::uint8_t>(flank / 4));
    return flank > contrast ? static_cast<std::uint8_t>(flank - contrast) : 0;
}

// Sets bit d of candidates[x] when a valley along direction d may start at
// pixel x of the middle row: it is not marked, at most ValleyLimit, and
// IsValley holds for it against the brightest of the two pixels before it
// along the direction and against the brightest of the MaxWidth + 1 pixels
// after it (no flank of a run is brighter). b[4 + dy] is the padded
// brightness row dy rows down, for dy from -4 to 4.
void MarkCandidates(const std::uint8_t* const b[9], const std::uint8_t* __restrict marks,
                    std::uint8_t* __restrict candidates, std::size_t w) {
    static_assert(DarkLines::MaxWidth == 3, "four pixels after");
    const std::uint8_t* __restrict up4 = b[0];
    const std::uint8_t* __restrict up3 = b[1];
    const std::uint8_t* __restrict up2 = b[2];
    const std::uint8_t* __restrict up = b[3];
    const std::uint8_t* __restrict row = b[4];
    const std::uint8_t* __restrict down = b[5];
    const std::uint8_t* __restrict down2 = b[6];
    const std::uint8_t* __restrict down3 = b[7];
    const std::uint8_t* __restrict down4 = b[8];
    for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t own = row[x];
        const auto valley = [own](std::uint8_t before, std::uint8_t after) {
            return static_cast<std::uint8_t>(own <= DeepestRun(std::min(before, after)));
        };
        const std::uint8_t horizontal =
            valley(std::max(row[x - 1], row[x - 2]),
                   std::max(std::max(row[x + 1], row[x + 2]), std::max(row[x + 3], row[x + 4])));
        const std::uint8_t vertical =
            valley(std::max(up[x], up2[x]),
                   std::max(std::max(down[x], down2[x]), std::max(down3[x], down4[x])));
        const std::uint8_t falling = valley(
            std::max(up[x - 1], up2[x - 2]),
            std::max(std::max(down[x + 1], down2[x + 2]), std::max(down3[x + 3], down4[x + 4])));
        const std::uint8_t rising =
            valley(std::max(down[x - 1], down2[x - 2]),
                   std::max(std::max(up[x + 1], up2[x + 2]), std::max(up3[x + 3], up4[x + 4])));
        const unsigned open = (own <= DarkLines::ValleyLimit) & (marks[x] == 0);
        candidates[x] = static_cast<std::uint8_t>(
            open * (horizontal | vertical << 1 | falling << 2 | rising << 3));
    }
}

// Sets candidates[x] to 1 when the pixel may close a gap (see CloseGaps): it
// is not marked, at most ValleyLimit, and along one of the four directions
// a line pixel lies before it, one of the two pixels after it is a line
// pixel and both pixels across it are brighter by GapContrast. `rows` are
// the mask rows y - 2 to y + 2 (rows outside the picture: none marked);
// `up`, `row` and `down` the padded brightness rows y - 1 to y + 1. The
// first column and the last two are always candidates (the test in
// CloseGaps looks at their bounds).
void MarkGapCandidates(const std::uint8_t* const rows[5], const std::uint8_t* __restrict up,
                       const std::uint8_t* __restrict row, const std::uint8_t* __restrict down,
                       std::uint8_t* __restrict candidates, std::size_t w) {
    const std::uint8_t* __restrict m2 = rows[0];
    const std::uint8_t* __restrict m1 = rows[1];
    const std::uint8_t* __restrict m0 = rows[2];
    const std::uint8_t* __restrict p1 = rows[3];
    const std::uint8_t* __restrict p2 = rows[4];
    // Whether own is darker than both a and b by GapContrast, on bytes.
    const auto faint = [](std::uint8_t own, std::uint8_t a, std::uint8_t b) {
        const std::uint8_t darker = std::min(a, b);
        return static_cast<unsigned>(
            (darker >= DarkLines::GapContrast) &
            (own <= static_cast<std::uint8_t>(darker - DarkLines::GapContrast)));
    };
    for (std::size_t x = 1; x + 2 < w; ++x) {
        const std::uint8_t own = row[x];
        const std::uint8_t horizontal =
            (m0[x - 1] != 0) & ((m0[x + 1] | m0[x + 2]) != 0) & faint(own, up[x], down[x]);
        const std::uint8_t vertical =
            (m1[x] != 0) & ((p1[x] | p2[x]) != 0) & faint(own, row[x - 1], row[x + 1]);
        const std::uint8_t falling =
            (m1[x - 1] != 0) & ((p1[x + 1] | p2[x + 2]) != 0) & faint(own, up[x + 1], down[x - 1]);
        const std::uint8_t rising =
            (p1[x - 1] != 0) & ((m1[x + 1] | m2[x + 2]) != 0) & faint(own, up[x - 1], down[x + 1]);
        candidates[x] =
            static_cast<std::uint8_t>((m0[x] == 0) & (row[x] <= DarkLines::ValleyLimit) &
                                      ((horizontal | vertical | falling | rising) != 0));
    }
    for (std::size_t x : {std::size_t{0}, w - 2, w - 1}) {
        if (x < w) {
            candidates[x] = 1;
        }
    }
}

// Sets peaks[x] to 1 when row[x] is a zone of one pixel between lines:
// marked, at least PeakLimit, its four neighbours marked (outside the
// picture counts as marked) and darker than it by PeakContrast or a quarter
// of its brightness; 0 otherwise. up, row and down are padded brightness
// rows.
void MarkPeaks(const std::uint8_t* __restrict up, const std::uint8_t* __restrict row,
               const std::uint8_t* __restrict down, const std::uint8_t* __restrict above,
               const std::uint8_t* __restrict marks, const std::uint8_t* __restrict below,
               std::uint8_t* __restrict peaks, std::size_t w) {
    static_assert(DarkLines::PeakLimit >= DarkLines::PeakContrast, "no wrap below");
    const auto peak = [&](std::size_t x, std::uint8_t left, std::uint8_t right) {
        // On bytes: the brightest neighbour at most own less its contrast.
        const std::uint8_t own = row[x];
        const std::uint8_t brightest =
            std::max(std::max(row[x - 1], row[x + 1]), std::max(up[x], down[x]));
        const std::uint8_t contrast = std::max(static_cast<std::uint8_t>(DarkLines::PeakContrast),
                                               static_cast<std::uint8_t>(own / 4));
        return static_cast<std::uint8_t>((marks[x] != 0) & (left != 0) & (right != 0) &
                                         (above[x] != 0) & (below[x] != 0) &
                                         (own >= DarkLines::PeakLimit) &
                                         (brightest <= static_cast<std::uint8_t>(own - contrast)));
    };
    for (std::size_t x = 1; x + 1 < w; ++x) {
        peaks[x] = peak(x, marks[x - 1], marks[x + 1]);
    }
    // The first and last columns: outside the picture counts as marked.
    peaks[0] = peak(0, 1, w > 1 ? marks[1] : 1);
    if (w > 1) {
        peaks[w - 1] = peak(w - 1, marks[w - 2], 1);
    }
}

// Clears marks[x] where peaks[x] is 1. Distinct buffers: the loop
// vectorises.
void Unmark(std::uint8_t* __restrict marks, const std::uint8_t* __restrict peaks, std::size_t w) {
    for (std::size_t x = 0; x < w; ++x) {
        marks[x] = static_cast<std::uint8_t>(marks[x] & (peaks[x] ^ 1));
    }
}

// The first x from `from` on whose candidate byte is not 0, or w: eight
// bytes at a time.
std::size_t NextCandidate(const std::uint8_t* candidates, std::size_t from, std::size_t w) {
    std::size_t x = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= w; x += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, candidates + x, 8);
            if (word != 0) {
                return x + static_cast<std::size_t>(std::countr_zero(word)) / 8;
            }
        }
    }
    while (x < w && candidates[x] == 0) {
        ++x;
    }
    return x;
}

std::int32_t CheckedSide(std::int32_t side) {
    if (side <= 0) {
        throw std::invalid_argument("dark line rows: a picture without width or height");
    }
    return side;
}

}  // namespace

DarkLineRows::DarkLineRows(std::int32_t width_, std::int32_t height_)
    : width(CheckedSide(width_)),
      height(CheckedSide(height_)),
      paddedWidth(static_cast<std::size_t>(width_) + 2 * Pad),
      brightness(paddedWidth * Window),
      marks(static_cast<std::size_t>(width_) * Window),
      candidates(static_cast<std::size_t>(width_)),
      black(static_cast<std::size_t>(width_)),
      noLine(static_cast<std::size_t>(width_), 0),
      allLine(static_cast<std::size_t>(width_), 1) {}

std::uint8_t* DarkLineRows::Brightness(std::int32_t y) {
    // Mirrored at the top and the bottom: row -k is row k, row h - 1 + k is
    // row h - 1 - k (as far as the picture reaches).
    const std::int32_t last = height - 1;
    if (y < 0) {
        y = std::min(-y, last);
    } else if (y > last) {
        y = last - std::min(y - last, last);
    }
    return brightness.data() + static_cast<std::size_t>(y % Window) * paddedWidth + Pad;
}

std::uint8_t* DarkLineRows::Marks(std::int32_t y) {
    return marks.data() + static_cast<std::size_t>(y % Window) * static_cast<std::size_t>(width);
}

const std::uint8_t* DarkLineRows::Marks(std::int32_t y) const {
    return marks.data() + static_cast<std::size_t>(y % Window) * static_cast<std::size_t>(width);
}

const std::uint8_t* DarkLineRows::GetBlackRow(std::int32_t y) {
    const std::uint8_t* __restrict value = Brightness(y);
    std::uint8_t* __restrict out = black.data();
    for (std::size_t x = 0; x < black.size(); ++x) {
        out[x] = value[x] == 0;
    }
    return out;
}

void DarkLineRows::AddPixelRow(const std::uint8_t* bgra) {
    if (rowsIn >= height) {
        throw std::logic_error("dark line rows: a row beyond the picture's height");
    }
    const std::int32_t y = rowsIn;
    if (y % ZoneLabeller::RowsPerReport == 0) {
        Error::ThrowIfWorkCancelled();
    }
    const auto w = static_cast<std::size_t>(width);
    std::uint8_t* out = Brightness(y);
    const RowFigures figures = MeasureRow(bgra, out, Marks(y), w);
    darkGreyPixels += figures.darkGrey;
    hasMiddle[static_cast<std::size_t>(y % Window)] = figures.middle;
    // The sides mirrored: a line along the edge has the zone beside it as
    // its flank on both sides, and a zone pixel at the edge its own zone
    // beyond it (a brighter padding would make a valley of every zone pixel
    // at the edge a little darker than it).
    for (std::size_t k = 1; k <= static_cast<std::size_t>(Pad); ++k) {
        out[-static_cast<std::ptrdiff_t>(k)] = out[std::min(k, w - 1)];
        out[w - 1 + k] = out[w - 1 - std::min(k, w - 1)];
    }
    ++rowsIn;
    Advance(y);
}

void DarkLineRows::Finish() {
    if (rowsIn != height) {
        throw std::logic_error("dark line rows: the picture ended before its last row");
    }
    for (std::int32_t last = height; last < height + Delay; ++last) {
        Advance(last);
    }
}

void DarkLineRows::Advance(std::int32_t last) {
    constexpr std::int32_t ValleysBack = Pad;
    constexpr std::int32_t GapsBack = ValleysBack + Pad;
    if (const std::int32_t y = last - ValleysBack; y >= 0 && y < height) {
        FindValleys(y);
    }
    if (const std::int32_t y = last - GapsBack; y >= 0 && y < height) {
        CloseGaps(y);
    }
    if (const std::int32_t y = last - Delay; y >= 0 && y < height) {
        FreePeaks(y);
        finished = y + 1;
    }
}

void DarkLineRows::FindValleys(std::int32_t y) {
    if (IsPlainRow(y)) {
        return;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const auto row = static_cast<std::size_t>(y);
    const std::uint8_t* b[9];
    for (std::int32_t k = 0; k < 9; ++k) {
        b[k] = Brightness(y + k - 4);
    }
    // The mark rows y - 2 to y + 2 a run may reach (only those in the
    // picture are ever written).
    std::uint8_t* m[5] = {};
    for (std::int32_t k = 0; k < 5; ++k) {
        if (y + k - 2 >= 0 && y + k - 2 < height) {
            m[k] = Marks(y + k - 2);
        }
    }
    std::uint8_t* own = m[2];
    MarkCandidates(b, own, candidates.data(), w);
    // Along each direction, the brightness rows from two pixels before a
    // start pixel to MaxWidth + 1 after it, shifted so that column x of each
    // is the pixel along; the mark rows of a run's pixels likewise; and how
    // many rows (and whether columns) the picture has from it on along the
    // direction.
    struct Along {
        const std::uint8_t* value[DarkLines::MaxWidth + 4];
        std::uint8_t* mark[DarkLines::MaxWidth];
        std::size_t rows;
        bool sideways;
    };
    Along along[4];
    for (int d = 0; d < 4; ++d) {
        const Step s = Steps[d];
        for (std::int32_t k = -2; k <= DarkLines::MaxWidth + 1; ++k) {
            along[d].value[k + 2] = b[4 + k * s.dy] + k * s.dx;
        }
        for (std::int32_t k = 0; k < DarkLines::MaxWidth; ++k) {
            std::uint8_t* rowMarks = m[2 + k * s.dy];
            along[d].mark[k] = rowMarks != nullptr ? rowMarks + k * s.dx : nullptr;
        }
        along[d].rows = s.dy > 0 ? h - row : s.dy < 0 ? row + 1 : w;
        along[d].sideways = s.dx != 0;
    }
    // Along a direction from a start pixel: a run of one to MaxWidth pixels,
    // each at most ValleyLimit, clearly and evenly darker than both flanks.
    for (std::size_t x = NextCandidate(candidates.data(), 0, w); x < w;
         x = NextCandidate(candidates.data(), x + 1, w)) {
        if (own[x] != 0) {
            continue;
        }
        const int start = b[4][x];
        for (unsigned bits = candidates[x]; bits != 0; bits &= bits - 1) {
            const Along& a = along[std::countr_zero(bits)];
            const auto value = [&](std::int32_t k) -> int { return a.value[k + 2][x]; };
            const int before = Flank(value(-1), value(-2), start);
            if (!DarkLines::IsValley(start, before)) {
                continue;
            }
            int brightest = start;
            int darkest = start;
            // The run stays in the picture (the padding mirrors it).
            const std::size_t room = a.sideways ? std::min(a.rows, w - x) : a.rows;
            const auto longest = static_cast<std::int32_t>(
                std::min<std::size_t>(room, static_cast<std::size_t>(DarkLines::MaxWidth)));
            for (std::int32_t length = 1; length <= longest; ++length) {
                const int after = value(length);
                const int flank = std::min(before, Flank(after, value(length + 1), brightest));
                if (DarkLines::IsValley(brightest, flank) &&
                    DarkLines::IsEven(brightest, darkest, flank)) {
                    for (std::int32_t k = 0; k < length; ++k) {
                        a.mark[k][x] = 1;
                    }
                    break;
                }
                if (after > DarkLines::ValleyLimit) {
                    break;  // the run would take a bright pixel
                }
                brightest = std::max(brightest, after);
                darkest = std::min(darkest, after);
            }
        }
    }
}

void DarkLineRows::CloseGaps(std::int32_t y) {
    // Gaps of one or two pixels in a line found: where the line runs on at
    // both ends of the gap along a direction, the gap's pixels need only be
    // a little darker than both sides across it (GapContrast).
    if (IsPlainRow(y)) {
        return;
    }
    const auto w = static_cast<std::size_t>(width);
    const std::uint8_t* b[5];
    for (std::int32_t k = 0; k < 5; ++k) {
        b[k] = Brightness(y + k - 2);
    }
    std::uint8_t* m[5];
    const std::uint8_t* rows[5];
    for (std::int32_t k = 0; k < 5; ++k) {
        const bool inside = y + k - 2 >= 0 && y + k - 2 < height;
        m[k] = inside ? Marks(y + k - 2) : nullptr;
        rows[k] = inside ? m[k] : noLine.data();
    }
    std::uint8_t* ownMarks = m[2];
    const std::uint8_t* row = b[2];
    MarkGapCandidates(rows, b[1], row, b[3], candidates.data(), w);
    // A gap closed at x (marks at x and x + 1, in this row and the next)
    // is a line before or after the pixels up to x + 3: they are looked at
    // whatever their candidacy.
    std::size_t closed = 0;
    bool anyClosed = false;
    const std::uint8_t* candidate = candidates.data();
    for (std::size_t x = NextCandidate(candidate, 0, w); x < w;
         x = anyClosed && x + 1 - closed <= 3 ? x + 1 : NextCandidate(candidate, x + 1, w)) {
        if (ownMarks[x] != 0 || row[x] > DarkLines::ValleyLimit) {
            continue;
        }
        // The line must come up to the pixel from before it along the
        // direction: tested first, without the general test of bounds.
        const bool left = x > 0;
        const bool before[4] = {left && ownMarks[x - 1] != 0, m[1] != nullptr && m[1][x] != 0,
                                left && m[1] != nullptr && m[1][x - 1] != 0,
                                left && m[3] != nullptr && m[3][x - 1] != 0};
        if (!(before[0] || before[1] || before[2] || before[3])) {
            continue;
        }
        const auto at = static_cast<std::ptrdiff_t>(x);
        for (int d = 0; d < 4; ++d) {
            if (!before[d]) {
                continue;
            }
            const Step s = Steps[d];
            const Step e = Steps[Across[d]];
            const auto marked = [&](std::int32_t k) {
                const std::ptrdiff_t cx = at + k * s.dx;
                const std::int32_t cy = y + k * s.dy;
                return cx >= 0 && cy >= 0 && cx < static_cast<std::ptrdiff_t>(w) && cy < height &&
                       Marks(cy)[cx] != 0;
            };
            // The brightness of the pixel k along and `side` across.
            const auto value = [&](std::int32_t k, std::int32_t side) -> int {
                return b[2 + k * s.dy + side * e.dy][at + k * s.dx + side * e.dx];
            };
            const auto faint = [&](std::int32_t k) {
                const int pixel = value(k, 0);
                return pixel <= DarkLines::ValleyLimit &&
                       pixel + DarkLines::GapContrast <= std::min(value(k, -1), value(k, 1));
            };
            if (!faint(0)) {
                continue;
            }
            if (marked(1)) {
                ownMarks[x] = 1;
                closed = x;
                anyClosed = true;
                break;
            }
            if (marked(2) && faint(1)) {
                ownMarks[x] = 1;
                m[2 + s.dy][at + s.dx] = 1;
                closed = x;
                anyClosed = true;
                break;
            }
        }
    }
}

void DarkLineRows::FreePeaks(std::int32_t y) {
    // A zone of one pixel: a pixel taken as border whose four neighbours
    // are border too and clearly darker than it (a pixel between lines that
    // the compression darkened, not a line pixel). No two neighbours can
    // both be brighter than the other: the pixels are judged at once, on
    // the marks as they were.
    if (IsPlainRow(y)) {
        return;
    }
    const auto w = static_cast<std::size_t>(width);
    std::uint8_t* own = Marks(y);
    MarkPeaks(Brightness(y - 1), Brightness(y), Brightness(y + 1),
              y > 0 ? Marks(y - 1) : allLine.data(), own,
              y + 1 < height ? Marks(y + 1) : allLine.data(), candidates.data(), w);
    Unmark(own, candidates.data(), w);
}

}  // namespace Orvo::Tessel

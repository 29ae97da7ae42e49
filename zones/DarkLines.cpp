// Orvo::Tessel::DarkLines: a row of brightness per picture row, then the
// valleys along the four directions, each marked once per run.
#include "zones/DarkLines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "error/WorkProgress.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

namespace {

void CheckArguments(const std::uint8_t* pixels, std::size_t stride, std::int32_t width,
                    std::int32_t height) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("dark lines: negative size");
    }
    if (width != 0 && height != 0 &&
        (pixels == nullptr || stride < static_cast<std::size_t>(width) * 4)) {
        throw std::invalid_argument("dark lines: no pixels or rows shorter than the map's");
    }
}

// The brightness of a valley's flank: the pixel next to the run, or, when
// the slope still rises beyond it (the compression spreads a line's darkness
// over its neighbour), the next one out.
int Flank(int next, int beyond, int run) {
    return next > run ? std::max(next, beyond) : next;
}

// Writes each pixel's brightness (its largest channel) to out and whether
// it is as dark as black to marks; answers whether a pixel of the row is
// dark but not black. Distinct buffers: the loop vectorises.
bool Brightness(const std::uint8_t* __restrict pixel, std::uint8_t* __restrict out,
                std::uint8_t* __restrict marks, std::size_t w) {
    unsigned darkGrey = 0;
    for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t brightest =
            std::max(pixel[4 * x], std::max(pixel[4 * x + 1], pixel[4 * x + 2]));
        out[x] = brightest;
        marks[x] = brightest <= DarkLines::DarkLimit;
        // 1 to DarkLimit: the subtraction wraps 0 round to the largest value.
        darkGrey |= static_cast<std::uint8_t>(brightest - 1) < DarkLines::DarkLimit;
    }
    return darkGrey != 0;
}

// The largest brightness of a run that is a valley between flanks of
// `flank` (IsValley), 0 when none is; on bytes.
constexpr std::uint8_t DeepestRun(std::uint8_t flank) {
    const std::uint8_t contrast = std::max(static_cast<std::uint8_t>(DarkLines::MinContrast),
                                           static_cast<std::uint8_t>(flank / 4));
    return flank > contrast ? static_cast<std::uint8_t>(flank - contrast) : 0;
}

// Sets bit d of candidates[x] when a valley along direction d may start
// at row[x] (see below); row is a padded row of brightness pw bytes long.
void MarkCandidates(const std::uint8_t* __restrict row, std::size_t pw,
                    const std::uint8_t* __restrict marks, std::uint8_t* __restrict candidates,
                    std::size_t w) {
    static_assert(DarkLines::MaxWidth == 3, "four pixels after");
    const std::uint8_t* up = row - pw;
    const std::uint8_t* up2 = row - 2 * pw;
    const std::uint8_t* down = row + pw;
    const std::uint8_t* down2 = row + 2 * pw;
    const std::uint8_t* down3 = row + 3 * pw;
    const std::uint8_t* down4 = row + 4 * pw;
    const std::uint8_t* up3 = row - 3 * pw;
    const std::uint8_t* up4 = row - 4 * pw;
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

// Sets candidates[x] to 1 when the pixel may close a gap (see below): it
// is not marked, at most ValleyLimit, and along one of the four directions
// a line pixel lies before it, one of the two pixels after it is a line
// pixel and both pixels across it are brighter by GapContrast. `rows` are
// the mask rows y - 2 to y + 2 (rows outside the picture: none marked);
// `up`, `row` and `down` the padded brightness rows y - 1 to y + 1. The
// first column and the last two are always candidates (the test below
// looks at their bounds).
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
// of its brightness; 0 otherwise. row is a padded row of brightness.
void MarkPeaks(const std::uint8_t* __restrict row, std::size_t pw,
               const std::uint8_t* __restrict above, const std::uint8_t* __restrict marks,
               const std::uint8_t* __restrict below, std::uint8_t* __restrict peaks,
               std::size_t w) {
    const std::uint8_t* up = row - pw;
    const std::uint8_t* down = row + pw;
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

// The first x from `from` on whose byte (0 or 1) is not `skip`, or w: eight
// bytes at a time.
std::size_t NextWith(const std::uint8_t* row, std::size_t from, std::size_t w, std::uint8_t skip) {
    const std::uint64_t skipped = skip != 0 ? 0x0101010101010101ull : 0;
    std::size_t x = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= w; x += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, row + x, 8);
            word ^= skipped;
            if (word != 0) {
                return x + static_cast<std::size_t>(std::countr_zero(word)) / 8;
            }
        }
    }
    while (x < w && row[x] == skip) {
        ++x;
    }
    return x;
}

// Whether a pixel of the row is dark but not black; read only, vectorised.
bool RowHasDarkGrey(const std::uint8_t* __restrict pixel, std::size_t w) {
    unsigned darkGrey = 0;
    for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t brightest =
            std::max(pixel[4 * x], std::max(pixel[4 * x + 1], pixel[4 * x + 2]));
        darkGrey |= static_cast<std::uint8_t>(brightest - 1) < DarkLines::DarkLimit;
    }
    return darkGrey != 0;
}

}  // namespace

bool DarkLines::HasDarkGrey(const std::uint8_t* pixels, std::size_t stride, std::int32_t width,
                            std::int32_t height) {
    CheckArguments(pixels, stride, width, height);
    const auto w = static_cast<std::size_t>(width);
    for (std::int32_t y = 0; y < height; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ThrowIfWorkCancelled();
        }
        if (RowHasDarkGrey(pixels + static_cast<std::size_t>(y) * stride, w)) {
            return true;
        }
    }
    return false;
}

void DarkLines::FindBorders(const std::uint8_t* pixels, std::size_t stride, std::int32_t width,
                            std::int32_t height, std::uint8_t* mask) {
    CheckArguments(pixels, stride, width, height);
    if (width == 0 || height == 0) {
        return;
    }
    if (mask == nullptr) {
        throw std::invalid_argument("dark lines: no mask");
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // The brightness of every pixel, in rows padded on every side with Pad
    // pixels that mirror the picture (below): no step needs a test of the
    // picture's bounds to read a flank.
    constexpr std::size_t Pad = MaxWidth + 1;
    const std::size_t pw = w + 2 * Pad;
    // Fresh memory: every byte is written once below.
    Memory::LargeBuffer valueBuffer(pw * (h + 2 * Pad));
    auto* value = static_cast<std::uint8_t*>(valueBuffer.GetData());
    bool darkGrey = false;
    for (std::size_t y = 0; y < h; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ThrowIfWorkCancelled();
        }
        const std::uint8_t* pixel = pixels + y * stride;
        std::uint8_t* out = value + (y + Pad) * pw + Pad;
        darkGrey |= Brightness(pixel, out, mask + y * w, w);
    }
    // The padding mirrors the picture at its edges: a line along the edge
    // has the zone beside it as its flank on both sides, and a zone pixel
    // at the edge has its own zone beyond it (a brighter padding would make
    // a valley of every zone pixel at the edge a little darker than it).
    for (std::size_t y = Pad; y < h + Pad; ++y) {
        std::uint8_t* out = value + y * pw + Pad;
        for (std::size_t k = 1; k <= Pad; ++k) {
            out[-static_cast<std::ptrdiff_t>(k)] = out[std::min(k, w - 1)];
            out[w - 1 + k] = out[w - 1 - std::min(k, w - 1)];
        }
    }
    for (std::size_t k = 1; k <= Pad; ++k) {
        std::memcpy(value + (Pad - k) * pw, value + (Pad + std::min(k, h - 1)) * pw, pw);
        std::memcpy(value + (h + Pad - 1 + k) * pw, value + (h + Pad - 1 - std::min(k, h - 1)) * pw,
                    pw);
    }
    if (!darkGrey) {
        return;  // exact black only: the exact rule
    }
    // Along a direction from a start pixel: a run of one to MaxWidth pixels,
    // each at most ValleyLimit, clearly and evenly darker than both flanks.
    // The directions as steps in the padded rows and in the mask.
    const auto step = [](std::size_t rowLength, std::ptrdiff_t dx, std::ptrdiff_t dy) {
        return dy * static_cast<std::ptrdiff_t>(rowLength) + dx;
    };
    const std::ptrdiff_t steps[4] = {step(pw, 1, 0), step(pw, 0, 1), step(pw, 1, 1),
                                     step(pw, 1, -1)};
    const std::ptrdiff_t maskSteps[4] = {step(w, 1, 0), step(w, 0, 1), step(w, 1, 1),
                                         step(w, 1, -1)};
    // A valley can start at a pixel only when IsValley holds for it against
    // the brightest of the two pixels before it along the four directions
    // and against the brightest of the MaxWidth + 1 pixels after it (no
    // flank of a run is brighter): one branch-free pass over the row on
    // bytes (which the compiler vectorises) leaves the few pixels near a
    // line to the search.
    std::vector<std::uint8_t> candidates(w);
    for (std::size_t y = 0; y < h; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ThrowIfWorkCancelled();
        }
        const std::uint8_t* row = value + (y + Pad) * pw + Pad;
        std::uint8_t* marks = mask + y * w;
        MarkCandidates(row, pw, marks, candidates.data(), w);
        for (std::size_t x = 0; x < w; ++x) {
            if (candidates[x] == 0 || marks[x] != 0) {
                continue;
            }
            const std::uint8_t* v = row + x;
            const int own = *v;
            for (int d = 0; d < 4; ++d) {
                if (((candidates[x] >> d) & 1) == 0) {
                    continue;
                }
                const std::ptrdiff_t s = steps[d];
                const int before = Flank(v[-s], v[-2 * s], own);
                if (!IsValley(own, before)) {
                    continue;
                }
                int brightest = own;
                int darkest = own;
                // The run stays in the picture (the padding mirrors it).
                const std::size_t room = d == 0   ? w - x
                                         : d == 1 ? h - y
                                         : d == 2 ? std::min(w - x, h - y)
                                                  : std::min(w - x, y + 1);
                const auto longest = static_cast<std::int32_t>(
                    std::min<std::size_t>(room, static_cast<std::size_t>(MaxWidth)));
                for (std::int32_t length = 1; length <= longest; ++length) {
                    const int after = v[s * length];
                    const int flank =
                        std::min(before, Flank(after, v[s * (length + 1)], brightest));
                    if (IsValley(brightest, flank) && IsEven(brightest, darkest, flank)) {
                        for (std::int32_t k = 0; k < length; ++k) {
                            marks[static_cast<std::ptrdiff_t>(x) + maskSteps[d] * k] = 1;
                        }
                        break;
                    }
                    if (after > ValleyLimit) {
                        break;  // the run would take a bright pixel
                    }
                    brightest = std::max(brightest, after);
                    darkest = std::min(darkest, after);
                }
            }
        }
    }
    // Gaps of one or two pixels in a line found: where the line runs on at
    // both ends of the gap along a direction, the gap's pixels need only be
    // a little darker than both sides across it (GapContrast).
    const std::ptrdiff_t across[4] = {steps[1], steps[0], steps[3], steps[2]};
    const std::vector<std::uint8_t> noLine(w, 0);
    for (std::size_t y = 0; y < h; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ThrowIfWorkCancelled();
        }
        const std::uint8_t* row = value + (y + Pad) * pw + Pad;
        std::uint8_t* marks = mask + y * w;
        const std::uint8_t* rows[5];
        for (std::size_t k = 0; k < 5; ++k) {
            rows[k] = y + k >= 2 && y + k - 2 < h ? mask + (y + k - 2) * w : noLine.data();
        }
        MarkGapCandidates(rows, row - pw, row, row + pw, candidates.data(), w);
        // A gap closed at x (marks at x and x + 1, in this row and the next)
        // is a line before or after the pixels up to x + 3: they are looked
        // at whatever their candidacy.
        std::size_t closed = 0;
        bool anyClosed = false;
        for (std::size_t x = 0; x < w; ++x) {
            if (candidates[x] == 0 && !(anyClosed && x - closed <= 3)) {
                continue;
            }
            if (marks[x] != 0 || row[x] > ValleyLimit) {
                continue;
            }
            // The line must come up to the pixel from before it along the
            // direction: tested first, without the general test of bounds.
            const bool left = x > 0;
            const bool before[4] = {left && marks[x - 1] != 0, y > 0 && marks[x - w] != 0,
                                    left && y > 0 && marks[x - w - 1] != 0,
                                    left && y + 1 < h && marks[x + w - 1] != 0};
            if (!(before[0] || before[1] || before[2] || before[3])) {
                continue;
            }
            const std::uint8_t* v = row + x;
            for (int d = 0; d < 4; ++d) {
                if (!before[d]) {
                    continue;
                }
                const std::ptrdiff_t s = steps[d];
                const std::ptrdiff_t m = maskSteps[d];
                const std::ptrdiff_t e = across[d];
                auto marked = [&](std::ptrdiff_t k) {
                    const std::ptrdiff_t cx = static_cast<std::ptrdiff_t>(x) + (d == 1 ? 0 : k);
                    const std::ptrdiff_t cy = static_cast<std::ptrdiff_t>(y) + (d == 0   ? 0
                                                                                : d == 3 ? -k
                                                                                         : k);
                    return cx >= 0 && cy >= 0 && cx < static_cast<std::ptrdiff_t>(w) &&
                           cy < static_cast<std::ptrdiff_t>(h) &&
                           marks[static_cast<std::ptrdiff_t>(x) + m * k] != 0;
                };
                auto faint = [&](std::ptrdiff_t k) {
                    const int own = v[s * k];
                    return own <= ValleyLimit &&
                           own + GapContrast <= std::min(v[s * k - e], v[s * k + e]);
                };
                if (!faint(0)) {
                    continue;
                }
                if (marked(1)) {
                    marks[x] = 1;
                    closed = x;
                    anyClosed = true;
                    break;
                }
                if (marked(2) && faint(1)) {
                    marks[x] = 1;
                    marks[static_cast<std::ptrdiff_t>(x) + m] = 1;
                    closed = x;
                    anyClosed = true;
                    break;
                }
            }
        }
    }
    // A zone of one pixel: a pixel taken as border whose four neighbours
    // are border too and clearly darker than it (a pixel between lines that
    // the compression darkened, not a line pixel).
    // No two neighbours can both be brighter than the other: the pixels
    // are judged at once, on the marks as they were.
    const std::vector<std::uint8_t> allLine(w, 1);
    for (std::size_t y = 0; y < h; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ThrowIfWorkCancelled();
        }
        std::uint8_t* marks = mask + y * w;
        const std::uint8_t* row = value + (y + Pad) * pw + Pad;
        MarkPeaks(row, pw, y > 0 ? marks - w : allLine.data(), marks,
                  y + 1 < h ? marks + w : allLine.data(), candidates.data(), w);
        for (std::size_t x = 0; x < w; ++x) {
            marks[x] = static_cast<std::uint8_t>(marks[x] & (candidates[x] ^ 1));
        }
    }
}

std::uint32_t DarkLines::Label(ZoneLabeller& labeller, const std::uint8_t* pixels,
                               std::int32_t width, std::int32_t height, std::size_t stride) {
    CheckArguments(pixels, stride, width, height);
    if (!HasDarkGrey(pixels, stride, width, height)) {
        // Never blurred: the exact rule, without a mask.
        return labeller.LabelPixels(pixels, width, height, stride);
    }
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Memory::LargeBuffer maskBuffer(std::max<std::size_t>(cells, 1));
    auto* mask = static_cast<std::uint8_t*>(maskBuffer.GetData());
    FindBorders(pixels, stride, width, height, mask);
    const auto w = static_cast<std::size_t>(width);
    auto label = [&] {
        return labeller.Label(width, height, [&](std::int32_t y, auto&& emit) {
            const std::uint8_t* row = mask + static_cast<std::size_t>(y) * w;
            std::size_t x = 0;
            while (x < w) {
                x = NextWith(row, x, w, 1);
                const std::size_t start = x;
                x = NextWith(row, x, w, 0);
                if (x > start) {
                    emit(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(x));
                }
            }
        });
    };
    return label();
}

}  // namespace Orvo::Tessel

// Orvo::Tessel::LineEnds: the border worn down row by row, and the rings
// around a candidate end walked outwards.
#include "zones/LineEnds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "error/WorkProgress.h"

namespace Orvo::Tessel {

namespace {

constexpr std::int32_t Reach = LineEnds::Reach;
// The outermost ring looked at: around an end found at the deepest wearing
// down, the drawn border within MaxDepth + Reach.
constexpr std::int32_t MaxRing = LineEnds::Reach + LineEnds::MaxDepth;

constexpr std::int32_t Distance(std::int32_t dx, std::int32_t dy) {
    return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
}

// The cells of ring k (1..MaxRing) around a window's centre, clockwise from
// the top-left corner, as offsets from the centre; for each, the cells of
// ring k - 1 it touches (their places on that ring; ring 0 is the centre).
// Its corners are cells 0, 2k, 4k and 6k.
struct Ring {
    std::int32_t count = 0;
    std::array<std::int32_t, 8 * MaxRing> dx{};
    std::array<std::int32_t, 8 * MaxRing> dy{};
    std::array<std::int32_t, 8 * MaxRing> innerCount{};
    std::array<std::array<std::int32_t, 3>, 8 * MaxRing> inner{};
};

constexpr Ring MakeRing(std::int32_t k) {
    Ring ring;
    auto add = [&ring](std::int32_t x, std::int32_t y) {
        ring.dx[static_cast<std::size_t>(ring.count)] = x;
        ring.dy[static_cast<std::size_t>(ring.count)] = y;
        ++ring.count;
    };
    for (std::int32_t x = -k; x <= k; ++x) {
        add(x, -k);
    }
    for (std::int32_t y = -k + 1; y <= k; ++y) {
        add(k, y);
    }
    for (std::int32_t x = k - 1; x >= -k; --x) {
        add(x, k);
    }
    for (std::int32_t y = k - 1; y > -k; --y) {
        add(-k, y);
    }
    return ring;
}

constexpr std::array<Ring, MaxRing + 1> MakeRings() {
    std::array<Ring, MaxRing + 1> rings{};
    rings[0].count = 1;  // the centre
    for (std::int32_t k = 1; k <= MaxRing; ++k) {
        Ring& ring = rings[static_cast<std::size_t>(k)];
        ring = MakeRing(k);
        const Ring& inside = rings[static_cast<std::size_t>(k - 1)];
        for (std::size_t i = 0; i < static_cast<std::size_t>(ring.count); ++i) {
            for (std::size_t j = 0; j < static_cast<std::size_t>(inside.count); ++j) {
                if (Distance(ring.dx[i] - inside.dx[j], ring.dy[i] - inside.dy[j]) <= 1) {
                    ring.inner[i][static_cast<std::size_t>(ring.innerCount[i]++)] =
                        static_cast<std::int32_t>(j);
                }
            }
        }
    }
    return rings;
}

constexpr std::array<Ring, MaxRing + 1> Rings = MakeRings();

// The length of the one arc of set cells of a circular sequence, 0 when
// there is none, more than one, or the whole sequence is set.
std::int32_t OneArc(const bool* set, std::int32_t count) {
    std::int32_t length = 0;
    std::int32_t starts = 0;
    bool before = set[count - 1];
    for (std::int32_t i = 0; i < count; ++i) {
        length += set[i];
        starts += set[i] && !before;
        before = set[i];
    }
    return starts == 1 ? length : 0;
}

// The rings 1..radius around the centre of a square window of side
// 2 * radius + 1 (row-major, 1 for border), walked outwards: a border cell
// of a ring is joined to the centre when it touches a joined cell of the
// ring inside, or, along its own ring, a joined one (the cells next to it,
// and across a corner the ones two away). After each ring, goOn(k, joined,
// count) says whether to walk on; answers false when it said no. When every
// ring was walked, *unjoined tells whether a border cell of the window is
// not joined. The centre must be border.
template <typename GoOn>
bool WalkRings(const std::uint8_t* window, std::int32_t radius, bool* unjoined, GoOn&& goOn) {
    const std::int32_t side = 2 * radius + 1;
    auto at = [radius, side](std::int32_t dx, std::int32_t dy) {
        return (dy + radius) * side + dx + radius;
    };
    bool inside[8 * MaxRing] = {true};
    bool joined[8 * MaxRing];
    bool border[8 * MaxRing];
    *unjoined = false;
    for (std::int32_t k = 1; k <= radius; ++k) {
        const Ring& ring = Rings[static_cast<std::size_t>(k)];
        const std::int32_t count = ring.count;
        bool loose = false;  // a border cell not joined from inside
        for (std::int32_t i = 0; i < count; ++i) {
            const auto n = static_cast<std::size_t>(i);
            border[i] = window[at(ring.dx[n], ring.dy[n])] != 0;
            joined[i] = false;
            if (border[i]) {
                for (std::int32_t j = 0; j < ring.innerCount[n] && !joined[i]; ++j) {
                    joined[i] = inside[ring.inner[n][static_cast<std::size_t>(j)]];
                }
                loose |= !joined[i];
            }
        }
        // Sweeps forwards, then backwards, each twice round, join every run
        // of border cells along the ring that holds a joined one. Cell i
        // touches i - 2 when i - 1 is a corner (cells 0, 2k, 4k, 6k).
        const std::int32_t last = count - 1;
        for (std::int32_t t = 0, i = 0, back = last, twoBack = last - 1; loose && t < 2 * count;
             ++t) {
            joined[i] = joined[i] ||
                        (border[i] && (joined[back] || (back % (2 * k) == 0 && joined[twoBack])));
            twoBack = back;
            back = i;
            i = i == last ? 0 : i + 1;
        }
        for (std::int32_t t = 0, i = last, next = 0, twoNext = 1; loose && t < 2 * count; ++t) {
            joined[i] = joined[i] ||
                        (border[i] && (joined[next] || (next % (2 * k) == 0 && joined[twoNext])));
            twoNext = next;
            next = i;
            i = i == 0 ? last : i - 1;
        }
        if (!goOn(k, static_cast<const bool*>(joined), count)) {
            return false;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            *unjoined |= border[i] && !joined[i];
            inside[i] = joined[i];
        }
    }
    return true;
}

// Whether an end found at `depth` (the centre of a window of drawn cells,
// side 2 * (depth + Reach) + 1) is one in the drawn border: on rings
// depth + 1 and depth + 2 the border joined to it lies in one arc, and the
// rest of the ring, ahead of the tip, is about half of it or more (a line's
// tip, not a notch in a wide patch of border, nor the fork where two lines
// drawn side by side part). *facing tells whether a border cell of the
// window is not joined to it.
bool DrawnBorderEnds(const std::uint8_t* window, std::int32_t depth, bool* facing) {
    return WalkRings(window, depth + Reach, facing,
                     [depth](std::int32_t k, const bool* joined, std::int32_t count) {
                         if (k != depth + 1 && k != depth + 2) {
                             return true;
                         }
                         const std::int32_t arc = OneArc(joined, count);
                         return arc != 0 && count - arc >= 4 * k - 1;
                     });
}

// Sixteen cells, as one value the compiler keeps in a vector register.
using Cells16 = std::uint8_t __attribute__((vector_size(16)));

Cells16 Load16(const std::uint8_t* p) {
    Cells16 cells;
    std::memcpy(&cells, p, sizeof cells);
    return cells;
}

// Calls look(x), x ascending, for the border cells of a row whose ring 1
// (the rows above and below, padded by a cell on both sides; cells 0 or 1)
// holds one arc of one to three border cells: the only cells that may be
// ends. Sixteen cells at a time: the arcs' starts around each ring (a border
// cell after an open one) and its border cells are counted side by side.
template <typename Look>
void ForEachCandidate(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                      std::int32_t width, Look&& look) {
    const auto w = static_cast<std::size_t>(width);
    std::size_t x = 0;
    Cells16 one{};
    Cells16 three{};
    one += 1;
    three += 3;
    for (; x + 16 <= w; x += 16) {
        const Cells16 centre = Load16(row + x);
        std::uint64_t halves[2];
        std::memcpy(halves, &centre, sizeof halves);
        if ((halves[0] | halves[1]) == 0) {
            continue;  // open cells are most of a row
        }
        // Ring 1 clockwise from the top-left, as in ArcLength.
        const Cells16 ring[8] = {
            Load16(above + x - 1), Load16(above + x), Load16(above + x + 1), Load16(row + x + 1),
            Load16(below + x + 1), Load16(below + x), Load16(below + x - 1), Load16(row + x - 1)};
        Cells16 starts{};
        Cells16 cells{};
        for (std::size_t i = 0; i < 8; ++i) {
            starts += ring[i] & ~ring[(i + 7) % 8];
            cells += ring[i];
        }
        const auto candidates = centre & reinterpret_cast<Cells16>(starts == one) &
                                reinterpret_cast<Cells16>(cells <= three);
        std::memcpy(halves, &candidates, sizeof halves);
        for (std::size_t half = 0; half < 2; ++half) {
            for (std::uint64_t lanes = halves[half]; lanes != 0; lanes &= lanes - 1) {
                look(static_cast<std::int32_t>(
                    x + 8 * half + static_cast<std::size_t>(__builtin_ctzll(lanes)) / 8));
            }
        }
    }
    for (; x < w; ++x) {
        if (row[x] == 0) {
            continue;
        }
        const auto ring = static_cast<std::uint8_t>(
            above[x - 1] | above[x] << 1 | above[x + 1] << 2 | row[x + 1] << 3 | below[x + 1] << 4 |
            below[x] << 5 | below[x - 1] << 6 | row[x - 1] << 7);
        const std::uint8_t arc = LineEnds::ArcLength(ring);
        if (arc == 0 || arc > LineEnds::ThinCrossing) {
            continue;  // inside or along a line, a joint, a dot
        }
        look(static_cast<std::int32_t>(x));
    }
}

std::uint64_t Load8(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

}  // namespace

bool LineEnds::IsEnd(const std::uint8_t* window, bool* facing, std::int32_t thinRings) {
    constexpr std::int32_t Side = 2 * Reach + 1;
    if (window[Reach * Side + Reach] == 0) {
        return false;
    }
    bool unjoined = false;
    const bool thin =
        WalkRings(window, Reach, &unjoined,
                  [thinRings](std::int32_t k, const bool* joined, std::int32_t count) {
                      const std::int32_t arc = OneArc(joined, count);
                      return k > thinRings || (arc != 0 && arc <= ThinCrossing);
                  });
    if (thin && facing != nullptr) {
        *facing = unjoined;
    }
    return thin;
}

LineEnds::Scanner::Scanner(std::int32_t width_, std::vector<End>* ends_, std::size_t keep_,
                           std::int32_t thinRings_)
    : width(std::max(width_, 1)),
      drawnPadded(static_cast<std::size_t>(width) + 2 * Outer),
      wornPadded(static_cast<std::size_t>(width) + 2 * Reach),
      ends(ends_),
      keep(keep_),
      thinRings(thinRings_),
      // The rows above the picture are border, worn down or not.
      drawn(drawnPadded * DrawnSide, 1) {
    for (auto& rowsOfDepth : worn) {
        rowsOfDepth.assign(wornPadded * WornSide, 1);
    }
    wornAny.fill(1);
}

void LineEnds::Scanner::RowFilled() {
    ++rows;
    Advance(std::numeric_limits<std::int64_t>::max());
}

LineEnds::Found LineEnds::Scanner::Finish() {
    const std::int64_t height = rows;
    // The rows below the picture are border.
    for (std::int32_t i = 0; i < Outer; ++i) {
        std::memset(Drawn(rows), 1, drawnPadded);
        ++rows;
        Advance(height);
    }
    rows = 0;
    std::fill(drawn.begin(), drawn.end(), std::uint8_t{1});
    for (auto& rowsOfDepth : worn) {
        std::fill(rowsOfDepth.begin(), rowsOfDepth.end(), std::uint8_t{1});
    }
    wornAny.fill(1);
    aboveEnds.clear();
    return std::exchange(found, Found{});
}

void LineEnds::Scanner::Advance(std::int64_t height) {
    for (std::int32_t depth = 1; depth <= MaxDepth && rows - 1 - depth >= 0; ++depth) {
        WearDown(depth, rows - 1 - depth);
    }
    const std::int64_t look = rows - 1 - Outer;
    if (look >= 0 && look < height) {
        LookRow(look);
    }
}

void LineEnds::Scanner::WearDown(std::int32_t depth, std::int64_t y) {
    std::uint8_t* out = Worn(depth, y) + Reach;
    if (depth > 1 && WornAny(depth - 1, y) == 0) {
        // Nothing left one step up: nothing here.
        if (WornAny(depth, y) != 0) {
            std::memset(out, 0, static_cast<std::size_t>(width));
            WornAny(depth, y) = 0;
        }
        return;
    }
    // A cell stays when it and the four cells beside it along edges stay one
    // step up; cells outside the picture are border at every depth. The rows
    // are read from x = -1.
    const std::uint8_t* up =
        depth == 1 ? Drawn(y - 1) + Outer - 1 : Worn(depth - 1, y - 1) + Reach - 1;
    const std::uint8_t* mid = depth == 1 ? Drawn(y) + Outer - 1 : Worn(depth - 1, y) + Reach - 1;
    const std::uint8_t* down =
        depth == 1 ? Drawn(y + 1) + Outer - 1 : Worn(depth - 1, y + 1) + Reach - 1;
    // Sixteen cells at a time; on a map of thin lines the column of three
    // is seldom all border, and the row's neighbours need no look then.
    Cells16 any{};
    std::size_t x = 0;
    const auto w = static_cast<std::size_t>(width);
    for (; x + 16 <= w; x += 16) {
        Cells16 cells = Load16(up + x + 1) & Load16(down + x + 1) & Load16(mid + x + 1);
        cells &= Load16(mid + x) & Load16(mid + x + 2);
        std::memcpy(out + x, &cells, sizeof cells);
        any |= cells;
    }
    std::uint64_t anyWord = 0;
    std::memcpy(&anyWord, &any, sizeof anyWord);
    std::uint64_t anyHigh = 0;
    std::memcpy(&anyHigh, reinterpret_cast<const std::uint8_t*>(&any) + 8, sizeof anyHigh);
    anyWord |= anyHigh;
    for (; x + 8 <= w; x += 8) {
        const std::uint64_t word = Load8(up + x + 1) & Load8(down + x + 1) & Load8(mid + x) &
                                   Load8(mid + x + 1) & Load8(mid + x + 2);
        std::memcpy(out + x, &word, sizeof word);
        anyWord |= word;
    }
    for (; x < w; ++x) {
        out[x] = up[x + 1] & down[x + 1] & mid[x] & mid[x + 1] & mid[x + 2];
        anyWord |= out[x];
    }
    WornAny(depth, y) = anyWord != 0;
}

void LineEnds::Scanner::LookRow(std::int64_t y) {
    if (y % ZoneLabeller::RowsPerReport == 0) {
        Error::ThrowIfWorkCancelled();
    }
    rowEnds.clear();
    LookDrawn(y);
    bool deeper = false;
    for (std::int32_t depth = 1; depth <= MaxDepth && WornAny(depth, y) != 0; ++depth) {
        const std::size_t before = rowEnds.size();
        LookWorn(depth, y);
        deeper |= rowEnds.size() != before;
    }
    if (deeper) {
        std::sort(rowEnds.begin(), rowEnds.end(),
                  [](const End& a, const End& b) { return a.x < b.x; });
    }
    // The tip of a line two cells thick (at its depth) has two cells that
    // are ends: the line ends once, at the first of them.
    auto besideOne = [](const std::vector<End>& kept, const End& end) {
        auto near = std::lower_bound(kept.begin(), kept.end(), end.x - 1,
                                     [](const End& e, std::int32_t x) { return e.x < x; });
        for (; near != kept.end() && near->x <= end.x + 1; ++near) {
            if (near->depth == end.depth) {
                return true;
            }
        }
        return false;
    };
    keptEnds.clear();
    for (const End& end : rowEnds) {
        if (besideOne(keptEnds, end) || besideOne(aboveEnds, end)) {
            continue;
        }
        keptEnds.push_back(end);
        if (ends != nullptr && found.ends < keep) {
            ends->push_back(end);
        }
        ++found.ends;
        found.facing += end.facing;
    }
    std::swap(keptEnds, aboveEnds);
}

void LineEnds::Scanner::LookDrawn(std::int64_t y) {
    const std::uint8_t* rowsAround[Side];
    for (std::int32_t dy = 0; dy < Side; ++dy) {
        rowsAround[dy] = Drawn(y - Reach + dy) + Outer - Reach;
    }
    ForEachCandidate(rowsAround[Reach - 1] + Reach, rowsAround[Reach] + Reach,
                     rowsAround[Reach + 1] + Reach, width, [&](std::int32_t x) {
                         for (std::int32_t dy = 0; dy < Side; ++dy) {
                             std::memcpy(window.data() + dy * Side, rowsAround[dy] + x, Side);
                         }
                         bool facing = false;
                         if (IsEnd(window.data(), &facing, thinRings)) {
                             rowEnds.push_back(End{x, static_cast<std::int32_t>(y), facing, 0});
                         }
                     });
}

void LineEnds::Scanner::LookWorn(std::int32_t depth, std::int64_t y) {
    const std::uint8_t* wornAround[Side];
    for (std::int32_t dy = 0; dy < Side; ++dy) {
        wornAround[dy] = Worn(depth, y - Reach + dy);
    }
    const std::int32_t radius = depth + Reach;
    const std::int32_t side = 2 * radius + 1;
    const std::uint8_t* drawnAround[DrawnSide];
    for (std::int32_t dy = 0; dy < side; ++dy) {
        drawnAround[dy] = Drawn(y - radius + dy) + Outer - radius;
    }
    ForEachCandidate(wornAround[Reach - 1] + Reach, wornAround[Reach] + Reach,
                     wornAround[Reach + 1] + Reach, width, [&](std::int32_t x) {
                         for (std::int32_t dy = 0; dy < Side; ++dy) {
                             std::memcpy(window.data() + dy * Side, wornAround[dy] + x, Side);
                         }
                         if (!IsEnd(window.data(), nullptr, thinRings)) {
                             return;
                         }
                         for (std::int32_t dy = 0; dy < side; ++dy) {
                             std::memcpy(drawnWindow.data() + dy * side, drawnAround[dy] + x,
                                         static_cast<std::size_t>(side));
                         }
                         bool facing = false;
                         if (DrawnBorderEnds(drawnWindow.data(), depth, &facing)) {
                             rowEnds.push_back(End{x, static_cast<std::int32_t>(y), facing, depth});
                         }
                     });
}

LineEnds::Found LineEnds::Find(const ZoneLabeller& labels, std::vector<End>* ends, std::size_t keep,
                               std::int32_t thinRings) {
    const std::int32_t width = labels.GetWidth();
    return Find(
        width, labels.GetHeight(),
        [&labels, width](std::int32_t y, std::uint8_t* row) {
            std::memset(row, 1, static_cast<std::size_t>(width));
            for (const auto run : labels.Runs(y)) {
                std::memset(row + run.start, 0, run.end - run.start);
            }
        },
        ends, keep, thinRings);
}

}  // namespace Orvo::Tessel

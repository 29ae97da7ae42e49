// Orvo::Tessel::LineEnds: the rings around a candidate end, walked outwards.
#include "zones/LineEnds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "error/WorkProgress.h"

namespace Orvo::Tessel {

namespace {

constexpr std::int32_t Side = 2 * LineEnds::Reach + 1;

// The cells of ring k (1..Reach) around the window's centre, clockwise from
// the top-left corner, as offsets into the window.
struct Ring {
    std::int32_t count = 0;
    std::array<std::int32_t, 8 * LineEnds::Reach> dx{};
    std::array<std::int32_t, 8 * LineEnds::Reach> dy{};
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

constexpr std::array<Ring, LineEnds::Reach + 1> Rings = {Ring{}, MakeRing(1), MakeRing(2),
                                                         MakeRing(3)};

// The length of the one arc of set cells of a circular sequence, 0 when
// there is none, more than one, or the whole sequence is set.
std::int32_t OneArc(const bool* set, std::int32_t count) {
    std::int32_t length = 0;
    std::int32_t starts = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (set[i]) {
            ++length;
            starts += !set[(i + count - 1) % count];
        }
    }
    return starts == 1 ? length : 0;
}

constexpr std::int32_t Distance(std::int32_t dx, std::int32_t dy) {
    return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
}

}  // namespace

bool LineEnds::IsEnd(const std::uint8_t* window, bool* facing, std::int32_t thinRings) {
    // reached[cell]: a border cell joined to the centre through border cells
    // no farther from it.
    bool reached[Side * Side] = {};
    auto at = [](std::int32_t dx, std::int32_t dy) { return (dy + Reach) * Side + dx + Reach; };
    if (window[at(0, 0)] == 0) {
        return false;
    }
    reached[at(0, 0)] = true;
    for (std::int32_t k = 1; k <= Reach; ++k) {
        const Ring& ring = Rings[static_cast<std::size_t>(k)];
        bool onRing[8 * Reach] = {};
        auto touchesReached = [&](std::int32_t i, std::int32_t within) {
            const std::int32_t x = ring.dx[static_cast<std::size_t>(i)];
            const std::int32_t y = ring.dy[static_cast<std::size_t>(i)];
            for (std::int32_t ny = y - 1; ny <= y + 1; ++ny) {
                for (std::int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if (Distance(nx, ny) <= within && Distance(nx, ny) >= k - 1 &&
                        reached[at(nx, ny)]) {
                        return true;
                    }
                }
            }
            return false;
        };
        // From the ring inside, then along the ring itself until nothing
        // more joins.
        for (std::int32_t i = 0; i < ring.count; ++i) {
            const auto c =
                at(ring.dx[static_cast<std::size_t>(i)], ring.dy[static_cast<std::size_t>(i)]);
            if (window[c] != 0 && touchesReached(i, k - 1)) {
                reached[c] = onRing[i] = true;
            }
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (std::int32_t i = 0; i < ring.count; ++i) {
                const auto c =
                    at(ring.dx[static_cast<std::size_t>(i)], ring.dy[static_cast<std::size_t>(i)]);
                if (window[c] != 0 && !onRing[i] && touchesReached(i, k)) {
                    reached[c] = onRing[i] = true;
                    grew = true;
                }
            }
        }
        const std::int32_t arc = OneArc(onRing, ring.count);
        if (k <= thinRings && (arc == 0 || arc > ThinCrossing)) {
            return false;
        }
    }
    if (facing != nullptr) {
        *facing = false;
        for (std::int32_t i = 0; i < Side * Side; ++i) {
            *facing |= window[i] != 0 && !reached[i];
        }
    }
    return true;
}

LineEnds::Scanner::Scanner(std::int32_t width_, std::vector<End>* ends_, std::size_t keep_,
                           std::int32_t thinRings_)
    : width(std::max(width_, 1)),
      padded(static_cast<std::size_t>(width) + 2 * Reach),
      ends(ends_),
      keep(keep_),
      thinRings(thinRings_),
      // The rows above the picture are border.
      cells(padded * Side, 1) {}

void LineEnds::Scanner::RowFilled() {
    ++rows;
    if (rows > Reach) {
        Look(rows - 1 - Reach);
    }
}

LineEnds::Found LineEnds::Scanner::Finish() {
    for (std::int64_t y = std::max<std::int64_t>(rows - Reach, 0); y < rows; ++y) {
        // Row y + Reach is below the picture: border.
        std::memset(Slot(y + Reach), 1, padded);
        Look(y);
    }
    rows = 0;
    std::fill(cells.begin(), cells.end(), std::uint8_t{1});
    return std::exchange(found, Found{});
}

void LineEnds::Scanner::Look(std::int64_t y) {
    if (y % ZoneLabeller::RowsPerReport == 0) {
        Error::ThrowIfWorkCancelled();
    }
    const std::uint8_t* above = Slot(y - 1) + Reach;
    const std::uint8_t* row = Slot(y) + Reach;
    const std::uint8_t* below = Slot(y + 1) + Reach;
    for (std::int32_t x = 0; x < width; ++x) {
        // Open cells are most of a row: passed eight at a time.
        for (std::uint64_t cells8 = 0; x + 8 <= width; x += 8) {
            std::memcpy(&cells8, row + x, sizeof cells8);
            if (cells8 != 0) {
                break;
            }
        }
        if (x >= width) {
            break;
        }
        if (row[x] == 0) {
            continue;
        }
        const auto ring = static_cast<std::uint8_t>(
            above[x - 1] | above[x] << 1 | above[x + 1] << 2 | row[x + 1] << 3 | below[x + 1] << 4 |
            below[x] << 5 | below[x - 1] << 6 | row[x - 1] << 7);
        const std::uint8_t arc = ArcLength(ring);
        if (arc == 0 || arc > ThinCrossing) {
            continue;  // inside or along a line, a joint, a dot
        }
        for (std::int32_t dy = 0; dy < Side; ++dy) {
            std::memcpy(window.data() + dy * Side, Slot(y - Reach + dy) + x, Side);
        }
        bool facing = false;
        if (IsEnd(window.data(), &facing, thinRings)) {
            if (ends != nullptr && found.ends < keep) {
                ends->push_back(End{x, static_cast<std::int32_t>(y), facing});
            }
            ++found.ends;
            found.facing += facing;
        }
    }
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

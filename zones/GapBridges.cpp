// Orvo::Tessel::GapBridges: a window of border cells around each line end,
// the end's own line walked in it, the goals ahead, then pairs first.
#include "zones/GapBridges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <utility>

#include "error/WorkProgress.h"
#include "zones/LineEnds.h"

namespace Orvo::Tessel {

namespace {

// The smallest cosine between an end's direction and a goal ahead of it.
constexpr double AheadCosine = 0.8;
// The rings around an end its line must cross thin (LineEnds): two, so that
// a gap three cells from a joint is found.
constexpr std::int32_t ThinRings = 2;
// The cells of the own line behind an end that give its direction.
constexpr std::int32_t DirectionSteps = 3;

std::uint64_t Key(std::int32_t x, std::int32_t y) {
    return (std::uint64_t(std::uint32_t(y)) << 32) | std::uint32_t(x);
}

std::int32_t Chessboard(std::int32_t dx, std::int32_t dy) {
    return std::max(std::abs(dx), std::abs(dy));
}

// The border cells of a square window around a cell, from the runs of a
// labelling: 1 border (outside the picture too), 0 open; `own` marks the
// cells of the centre's line within `walk` steps along it.
class Window {
public:
    Window(const ZoneLabeller& givenLabels, std::int32_t givenRadius)
        : labels(givenLabels),
          radius(givenRadius),
          side(2 * givenRadius + 1),
          border(std::size_t(side) * std::size_t(side)),
          steps(border.size()) {}

    void Load(std::int32_t cx, std::int32_t cy) {
        x0 = cx - radius;
        y0 = cy - radius;
        std::fill(border.begin(), border.end(), std::uint8_t{1});
        for (std::int32_t row = 0; row < side; ++row) {
            const std::int32_t y = y0 + row;
            if (y < 0 || y >= labels.GetHeight()) {
                continue;
            }
            std::uint8_t* cells = border.data() + std::size_t(row) * std::size_t(side);
            const std::int32_t right = x0 + side;
            auto run = labels.RowFrom(y, static_cast<std::uint32_t>(std::max(x0, 0)));
            for (; run != labels.RowEnd(y) && std::int32_t(run->start) < right; ++run) {
                const std::int32_t from = std::max(std::int32_t(run->start), x0);
                const std::int32_t to = std::min(std::int32_t(run->end), right);
                std::fill(cells + (from - x0), cells + (to - x0), std::uint8_t{0});
            }
        }
    }

    // Steps along border cells (eight neighbours, inside the picture) from
    // the centre, up to `walk`; -1 for cells not reached.
    void WalkOwnLine(std::int32_t walk) {
        std::fill(steps.begin(), steps.end(), -1);
        queue.clear();
        const std::int32_t centre = radius * side + radius;
        steps[std::size_t(centre)] = 0;
        queue.push_back(centre);
        for (std::size_t next = 0; next < queue.size(); ++next) {
            const std::int32_t cell = queue[next];
            const std::int32_t step = steps[std::size_t(cell)];
            if (step == walk) {
                continue;
            }
            const std::int32_t cx = cell % side;
            const std::int32_t cy = cell / side;
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    const std::int32_t nx = cx + dx;
                    const std::int32_t ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= side || ny >= side || !Inside(nx, ny)) {
                        continue;
                    }
                    const std::int32_t n = ny * side + nx;
                    if (border[std::size_t(n)] != 0 && steps[std::size_t(n)] < 0) {
                        steps[std::size_t(n)] = step + 1;
                        queue.push_back(n);
                    }
                }
            }
        }
    }

    bool Inside(std::int32_t wx, std::int32_t wy) const {
        const std::int32_t x = x0 + wx;
        const std::int32_t y = y0 + wy;
        return x >= 0 && y >= 0 && x < labels.GetWidth() && y < labels.GetHeight();
    }
    bool IsBorder(std::int32_t wx, std::int32_t wy) const {
        return border[std::size_t(wy) * std::size_t(side) + std::size_t(wx)] != 0;
    }
    std::int32_t Steps(std::int32_t wx, std::int32_t wy) const {
        return steps[std::size_t(wy) * std::size_t(side) + std::size_t(wx)];
    }
    std::int32_t Side() const { return side; }
    std::int32_t Radius() const { return radius; }

private:
    const ZoneLabeller& labels;
    std::int32_t radius;
    std::int32_t side;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::vector<std::uint8_t> border;
    std::vector<std::int32_t> steps;
    std::vector<std::int32_t> queue;
};

// What is ahead of one end.
struct Ahead {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The direction the line comes in by (from the cells behind the end).
    double fx = 0;
    double fy = 0;
    // The nearest border cell ahead that is not the end's own line, by
    // chessboard distance then by how straight ahead it lies; distance 0:
    // none within the window.
    std::int32_t goalX = 0;
    std::int32_t goalY = 0;
    std::int32_t distance = 0;
    // Other ends ahead within bridging reach: (end index, distance).
    std::vector<std::pair<std::size_t, std::int32_t>> facingEnds;
};

double Cosine(double fx, double fy, std::int32_t dx, std::int32_t dy) {
    const double length = std::hypot(fx, fy) * std::hypot(double(dx), double(dy));
    return length == 0 ? 0.0 : (fx * dx + fy * dy) / length;
}

// The cells strictly between (ax, ay) and (bx, by) on the straight line,
// each touching the next at least at a corner, and inside the picture.
void LineBetween(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by,
                 std::int32_t width, std::int32_t height, GapBridge& bridge) {
    const std::int32_t steps = Chessboard(bx - ax, by - ay);
    for (std::int32_t i = 1; i < steps; ++i) {
        const auto x = static_cast<std::int32_t>(
            std::lround(ax + double(bx - ax) * double(i) / double(steps)));
        const auto y = static_cast<std::int32_t>(
            std::lround(ay + double(by - ay) * double(i) / double(steps)));
        if (x >= 0 && y >= 0 && x < width && y < height) {
            bridge.xs.push_back(x);
            bridge.ys.push_back(y);
        }
    }
}

}  // namespace

GapBridges::Found GapBridges::Find(const ZoneLabeller& labels, std::int32_t width) {
    Found found;
    width = std::min(width, MaxWidth);
    if (width <= 0 || labels.GetWidth() <= 0 || labels.GetHeight() <= 0) {
        return found;
    }
    std::vector<LineEnds::End> ends;
    found.ends =
        LineEnds::Find(labels, &ends, std::numeric_limits<std::size_t>::max(), ThinRings).ends;
    if (ends.empty()) {
        return found;
    }
    std::unordered_map<std::uint64_t, std::size_t> endAt;
    endAt.reserve(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        endAt.emplace(Key(ends[i].x, ends[i].y), i);
    }

    // A gap of `width` cells lies between cells `reach` apart; an end found
    // inside a thick line lies its depth farther from the gap.
    const std::int32_t reach = width + 1;
    const std::int32_t look = LookFactor * reach + 2 * LineEnds::MaxDepth;
    Window window(labels, look);
    std::vector<Ahead> ahead(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (i % 4096 == 0) {
            Error::ThrowIfWorkCancelled();
        }
        Ahead& a = ahead[i];
        a.x = ends[i].x;
        a.y = ends[i].y;
        const std::int32_t depth = ends[i].depth;
        window.Load(a.x, a.y);
        window.WalkOwnLine(2 * reach + depth);
        const std::int32_t r = window.Radius();
        double sx = 0;
        double sy = 0;
        std::int32_t behind = 0;
        for (std::int32_t wy = 0; wy < window.Side(); ++wy) {
            for (std::int32_t wx = 0; wx < window.Side(); ++wx) {
                const std::int32_t s = window.Steps(wx, wy);
                if (s > 0 && s <= depth + DirectionSteps) {
                    sx += wx - r;
                    sy += wy - r;
                    ++behind;
                }
            }
        }
        if (behind == 0) {
            continue;
        }
        a.fx = -sx / behind;
        a.fy = -sy / behind;
        double bestCosine = 0;
        for (std::int32_t wy = 0; wy < window.Side(); ++wy) {
            for (std::int32_t wx = 0; wx < window.Side(); ++wx) {
                // The picture's edge is no goal: a line may stop short of
                // it on purpose (a passage along the edge).
                if (!window.IsBorder(wx, wy) || window.Steps(wx, wy) >= 0 ||
                    !window.Inside(wx, wy)) {
                    continue;
                }
                const std::int32_t dx = wx - r;
                const std::int32_t dy = wy - r;
                const double cosine = Cosine(a.fx, a.fy, dx, dy);
                if (cosine < AheadCosine) {
                    continue;
                }
                const std::int32_t distance = Chessboard(dx, dy);
                if (distance > LookFactor * reach + depth) {
                    continue;
                }
                if (a.distance == 0 || distance < a.distance ||
                    (distance == a.distance && cosine > bestCosine)) {
                    a.goalX = a.x + dx;
                    a.goalY = a.y + dy;
                    a.distance = distance;
                    bestCosine = cosine;
                }
                if (distance <= reach + depth + LineEnds::MaxDepth) {
                    if (auto other = endAt.find(Key(a.x + dx, a.y + dy));
                        other != endAt.end() &&
                        distance <= reach + depth + ends[other->second].depth) {
                        a.facingEnds.emplace_back(other->second, distance);
                    }
                }
            }
        }
    }

    // Pairs of ends that face each other, nearest first.
    struct Pair {
        std::int32_t distance;
        std::size_t a;
        std::size_t b;
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < ahead.size(); ++i) {
        for (const auto& [j, distance] : ahead[i].facingEnds) {
            if (j <= i) {
                continue;
            }
            const auto& back = ahead[j].facingEnds;
            if (std::any_of(back.begin(), back.end(),
                            [i](const auto& facing) { return facing.first == i; })) {
                pairs.push_back(Pair{distance, i, j});
            }
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& p, const Pair& q) { return p.distance < q.distance; });
    std::vector<std::uint8_t> closed(ends.size(), 0);
    const std::int32_t w = labels.GetWidth();
    const std::int32_t h = labels.GetHeight();
    auto bridge = [&](std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
        GapBridge made{};
        made.towardsX = bx - ax;
        made.towardsY = by - ay;
        LineBetween(ax, ay, bx, by, w, h, made);
        // Cells already border (a goal's own neighbours on a slant) stay as
        // they are; a bridge of no open cell closes nothing.
        std::size_t kept = 0;
        for (std::size_t k = 0; k < made.xs.size(); ++k) {
            if (labels.GetZoneAt(made.xs[k], made.ys[k]) != 0) {
                made.xs[kept] = made.xs[k];
                made.ys[kept] = made.ys[k];
                ++kept;
            }
        }
        made.xs.resize(kept);
        made.ys.resize(kept);
        if (kept == 0) {
            return;
        }
        made.x1 = made.xs.front();
        made.y1 = made.ys.front();
        made.x2 = made.xs.back();
        made.y2 = made.ys.back();
        found.bridges.push_back(std::move(made));
    };
    for (const Pair& pair : pairs) {
        if (closed[pair.a] != 0 || closed[pair.b] != 0) {
            continue;
        }
        closed[pair.a] = closed[pair.b] = 1;
        bridge(ahead[pair.a].x, ahead[pair.a].y, ahead[pair.b].x, ahead[pair.b].y);
    }
    for (std::size_t i = 0; i < ahead.size(); ++i) {
        const Ahead& a = ahead[i];
        if (closed[i] != 0 || a.distance == 0) {
            continue;
        }
        if (a.distance > reach + ends[i].depth) {
            found.openEnds += !ends[i].facing;
            continue;
        }
        closed[i] = 1;
        // A goal on the tip of another end's line still open (the end
        // itself, or within its depth of it inside a thick line): one bridge
        // from end to end, not one from each side into the other's tip.
        std::size_t tipOf = ends.size();
        for (std::int32_t dy = -LineEnds::MaxDepth; dy <= LineEnds::MaxDepth; ++dy) {
            for (std::int32_t dx = -LineEnds::MaxDepth; dx <= LineEnds::MaxDepth; ++dx) {
                const auto other = endAt.find(Key(a.goalX + dx, a.goalY + dy));
                if (tipOf == ends.size() && other != endAt.end() && closed[other->second] == 0 &&
                    Chessboard(dx, dy) <= ends[other->second].depth) {
                    tipOf = other->second;
                }
            }
        }
        if (tipOf != ends.size()) {
            closed[tipOf] = 1;
            bridge(a.x, a.y, ends[tipOf].x, ends[tipOf].y);
            continue;
        }
        if (auto other = endAt.find(Key(a.goalX, a.goalY)); other != endAt.end()) {
            closed[other->second] = 1;
        }
        bridge(a.x, a.y, a.goalX, a.goalY);
    }
    return found;
}

void GapBridges::Apply(ZoneLabeller& labels, std::vector<GapBridge>& bridges) {
    if (bridges.empty()) {
        return;
    }
    const std::int32_t width = labels.GetWidth();
    const std::int32_t height = labels.GetHeight();
    // The runs as counted, copied: the labelling writes over them.
    std::vector<ZoneLabeller::Run> runs;
    std::vector<std::size_t> rowStarts;
    rowStarts.reserve(std::size_t(height) + 1);
    rowStarts.push_back(0);
    for (std::int32_t y = 0; y < height; ++y) {
        runs.insert(runs.end(), labels.RowBegin(y), labels.RowEnd(y));
        rowStarts.push_back(runs.size());
    }
    std::vector<std::uint64_t> cells;
    for (const GapBridge& bridge : bridges) {
        for (std::size_t k = 0; k < bridge.xs.size(); ++k) {
            cells.push_back(Key(bridge.xs[k], bridge.ys[k]));
        }
    }
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    auto cell = cells.begin();
    labels.Label(width, height, [&](std::int32_t y, auto&& emit) {
        for (std::size_t r = rowStarts[std::size_t(y)]; r < rowStarts[std::size_t(y) + 1]; ++r) {
            std::uint32_t start = runs[r].start;
            const std::uint32_t end = runs[r].end;
            while (cell != cells.end() && *cell < Key(std::int32_t(end), y)) {
                const auto x = static_cast<std::uint32_t>(*cell & 0xFFFFFFFFu);
                if (x >= start) {
                    if (x > start) {
                        emit(start, x);
                    }
                    start = x + 1;
                }
                ++cell;
            }
            if (start < end) {
                emit(start, end);
            }
        }
        while (cell != cells.end() && (*cell >> 32) == std::uint64_t(y)) {
            ++cell;
        }
    });
    for (GapBridge& bridge : bridges) {
        ZoneSides(labels, bridge);
    }
}

void GapBridges::ZoneSides(const ZoneLabeller& labels, GapBridge& bridge) {
    bridge.zoneA = bridge.zoneB = 0;
    const std::int32_t dx = bridge.towardsX;
    const std::int32_t dy = bridge.towardsY;
    std::vector<std::pair<std::uint32_t, int>> sides;  // zone, side (+1 or -1)
    for (std::size_t k = 0; k < bridge.xs.size(); ++k) {
        const std::int32_t x = bridge.xs[k];
        const std::int32_t y = bridge.ys[k];
        constexpr std::int32_t Steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : Steps) {
            const std::uint32_t zone = labels.GetZoneAt(x + step[0], y + step[1]);
            if (zone == 0) {
                continue;
            }
            // Left or right of the bridge's direction; cells straight
            // ahead or behind are neither.
            const std::int32_t cross = dx * step[1] - dy * step[0];
            if (cross != 0) {
                sides.emplace_back(zone, cross > 0 ? 1 : -1);
            }
        }
    }
    auto most = [&sides](int side) {
        std::unordered_map<std::uint32_t, int> votes;
        std::uint32_t best = 0;
        int bestVotes = 0;
        for (const auto& [zone, s] : sides) {
            if (s == side) {
                const int v = ++votes[zone];
                if (v > bestVotes || (v == bestVotes && zone < best)) {
                    best = zone;
                    bestVotes = v;
                }
            }
        }
        return best;
    };
    const std::uint32_t one = most(1);
    const std::uint32_t other = most(-1);
    bridge.zoneA = std::min(one, other) == 0 ? std::max(one, other) : std::min(one, other);
    bridge.zoneB = std::min(one, other) == 0 ? 0 : std::max(one, other);
}

bool GapBridges::IsBridgeCell(const std::vector<GapBridge>& bridges, std::int32_t x,
                              std::int32_t y) {
    for (const GapBridge& bridge : bridges) {
        for (std::size_t k = 0; k < bridge.xs.size(); ++k) {
            if (bridge.xs[k] == x && bridge.ys[k] == y) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace Orvo::Tessel

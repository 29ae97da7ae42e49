// ZoneMapGenerator: see the header. The Voronoi labels come from the two-pass
// squared Euclidean distance transform with the nearest seed carried along:
// a pass down and up each column finds the nearest seed in that column, then
// the lower envelope of parabolas along each row picks the nearest column.
#include "bench/ZoneMapGenerator.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <utility>

namespace HalvoraBench {

namespace {

// Builds benchmark pictures by painting black walls onto an opaque white canvas. The generators
// start from WhiteMap, which settles size and buffer, and then change pixels through Paint,
// directly or by way of DrawLine. Voronoi and Polylines draw their numbers from Below, which
// scales the output of Next, so a picture depends on the seed and also on how many numbers the
// same object has already handed out. Grid, Serpentine and Thicken use no random state. Make picks
// a generator by name, and Thicken can widen the walls of a finished map.
constexpr std::uint8_t White[4] = {255, 255, 255, 255};
constexpr std::uint8_t Black[4] = {0, 0, 0, 255};

// The size check comes before the multiplication, so the casts to size_t never see a negative
// number, and callers may rely on width and height being at least 1 afterwards.
ZoneMap WhiteMap(std::int32_t width, std::int32_t height, std::string description) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("zone map size must be positive");
    }
    ZoneMap map;
    map.width = width;
    map.height = height;
    map.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u,
                      255u);
    map.description = std::move(description);
    return map;
}

// Points outside the map are dropped silently, so callers need not clip. The bounds test must stay
// ahead of the offset, which would be wrong for negative coordinates.
void Paint(ZoneMap& map, std::int32_t x, std::int32_t y, const std::uint8_t (&pixel)[4]) {
    if (x < 0 || y < 0 || x >= map.width || y >= map.height) {
        return;
    }
    std::size_t offset =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(map.width) + x) * 4u;
    std::copy(pixel, pixel + 4, map.pixels.begin() + static_cast<std::ptrdiff_t>(offset));
}

// An 8-connected line from (x0, y0) to (x1, y1), both ends included.
void DrawLine(ZoneMap& map, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // Widened to 64 bits before subtracting, since the difference of two 32-bit coordinates may
    // not fit in 32 bits.
    std::int64_t dx = std::abs(static_cast<std::int64_t>(x1) - x0);
    std::int64_t dy = -std::abs(static_cast<std::int64_t>(y1) - y0);
    std::int32_t sx = x0 < x1 ? 1 : -1;
    std::int32_t sy = y0 < y1 ? 1 : -1;
    std::int64_t error = dx + dy;
    while (true) {
        Paint(map, x0, y0, Black);
        if (x0 == x1 && y0 == y1) {
            break;
        }
        // Taken once per step so that both tests below see the same error; when both pass, x and y
        // move together, which gives the diagonal step.
        std::int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

}  // namespace

ZoneMapGenerator::ZoneMapGenerator(std::uint64_t seed) : state(seed) {}

// Advances the state on each call, so adding, removing or reordering a draw changes the numbers
// that follow it. The addition wraps modulo 2^64, and a seed of 0 works because the constant is
// added before mixing.
std::uint64_t ZoneMapGenerator::Next() {
    // splitmix64: small, fast and the same everywhere.
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint32_t ZoneMapGenerator::Below(std::uint32_t bound) {
    // The upper 32 bits times a 32-bit bound fit in 64 bits, and the result stays below bound: an
    // upper half of 0x80000000 with bound 10 gives 5.
    return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
}

ZoneMap ZoneMapGenerator::Voronoi(std::int32_t width, std::int32_t height, std::int32_t seeds) {
    ZoneMap map = WhiteMap(width, height,
                           "voronoi " + std::to_string(width) + "x" + std::to_string(height) +
                               ", " + std::to_string(seeds) + " seeds");
    // Without a seed the row pass would have no parabola to read from, so the blank map is
    // returned here.
    if (seeds <= 0) {
        return map;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t count = w * h;

    // Seed label per pixel (-1: none); a seed drawn twice keeps its first label.
    std::vector<std::int32_t> seedAt(count, -1);
    for (std::int32_t i = 0; i < seeds; ++i) {
        // x and y are drawn in separate statements to fix their order, and before the duplicate
        // test, so a repeated position still uses up two numbers.
        std::size_t x = Below(static_cast<std::uint32_t>(width));
        std::size_t y = Below(static_cast<std::uint32_t>(height));
        if (seedAt[y * w + x] < 0) {
            seedAt[y * w + x] = i;
        }
    }

    // Column pass, row by row to stay in storage order: the nearest seed row
    // above (downward sweep), then below (upward sweep).
    constexpr std::int64_t Far = std::numeric_limits<std::int32_t>::max();
    std::vector<std::int32_t> columnDistance(count);
    std::vector<std::int32_t> columnLabel(count);
    // Far stands for no seed yet. With -Far the distance comes to at least Far and is capped to
    // it, so it fits the 32-bit array.
    std::vector<std::int64_t> lastRow(w, -Far);
    std::vector<std::int32_t> lastLabel(w, -1);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            std::size_t i = y * w + x;
            if (seedAt[i] >= 0) {
                lastRow[x] = static_cast<std::int64_t>(y);
                lastLabel[x] = seedAt[i];
            }
            std::int64_t d = static_cast<std::int64_t>(y) - lastRow[x];
            columnDistance[i] = static_cast<std::int32_t>(std::min(d, Far));
            columnLabel[i] = lastLabel[x];
        }
    }
    // 2 * Far keeps the distance of a column without a seed below above Far, so the comparison in
    // the upward sweep fails and nothing too large is cast.
    std::fill(lastRow.begin(), lastRow.end(), 2 * Far);
    std::fill(lastLabel.begin(), lastLabel.end(), -1);
    for (std::size_t y = h; y-- > 0;) {
        for (std::size_t x = 0; x < w; ++x) {
            std::size_t i = y * w + x;
            if (seedAt[i] >= 0) {
                lastRow[x] = static_cast<std::int64_t>(y);
                lastLabel[x] = seedAt[i];
            }
            std::int64_t d = lastRow[x] - static_cast<std::int64_t>(y);
            // Strictly less, so on a tie the seed above wins: with seeds in rows 2 and 6, row 4
            // keeps the label from row 2.
            if (d < columnDistance[i]) {
                columnDistance[i] = static_cast<std::int32_t>(d);
                columnLabel[i] = lastLabel[x];
            }
        }
    }
    // Released before the label array of the same size is allocated, which lowers peak memory; at
    // 8000 x 8000 each of these arrays takes 256 MB.
    seedAt.clear();
    seedAt.shrink_to_fit();

    // Row pass: lower envelope of the parabolas (x - q)^2 + f(q) over the
    // columns q that have a seed at all; the label of the lowest one wins.
    std::vector<std::int32_t> label(count);
    // f is indexed by column, while vertex and boundary are indexed by position in the envelope:
    // parabola vertex[k] is the lowest from boundary[k] to boundary[k + 1]. That needs one
    // boundary more than there are columns.
    std::vector<std::int64_t> f(w);
    std::vector<std::int64_t> vertex(w);
    std::vector<double> boundary(w + 1);
    for (std::size_t y = 0; y < h; ++y) {
        const std::int32_t* distanceRow = &columnDistance[y * w];
        const std::int32_t* labelRow = &columnLabel[y * w];
        std::size_t k = 0;
        bool any = false;
        for (std::size_t q = 0; q < w; ++q) {
            // A column without a seed is without one in every row. At least one seed was placed,
            // so each row still gets a parabola.
            if (labelRow[q] < 0) {
                continue;
            }
            std::int64_t fq = static_cast<std::int64_t>(distanceRow[q]) * distanceRow[q];
            f[q] = fq;
            std::int64_t qq = static_cast<std::int64_t>(q);
            if (!any) {
                any = true;
                k = 0;
                vertex[0] = qq;
                boundary[0] = -1e300;
                boundary[1] = 1e300;
                continue;
            }
            // The first boundary is minus infinity, so k never drops below 0.
            double s = 0.0;
            while (true) {
                std::int64_t v = vertex[k];
                // The x where the parabolas of q and v cross. With v = 0, f = 4 and q = 3, f = 1
                // this is (10 - 4) / 6 = 1, and both have height 5 there. Since q > v, the divisor
                // is positive.
                s = (static_cast<double>(fq + qq * qq) - static_cast<double>(f[v] + v * v)) /
                    static_cast<double>(2 * (qq - v));
                if (s > boundary[k]) {
                    break;
                }
                // The new parabola overtakes the last one no later than that one's own start, so
                // the last one is nowhere the sole lowest and is dropped. Each column is added and
                // dropped at most once, which keeps the row linear.
                --k;
            }
            ++k;
            vertex[k] = qq;
            boundary[k] = s;
            boundary[k + 1] = 1e300;
        }
        std::size_t j = 0;
        for (std::size_t x = 0; x < w; ++x) {
            // x only grows, so j never has to move back. On an exact crossing the left column
            // keeps the pixel; the closing 1e300 stops the loop at the last parabola.
            while (boundary[j + 1] < static_cast<double>(x)) {
                ++j;
            }
            label[y * w + x] = labelRow[vertex[j]];
        }
    }

    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            std::int32_t here = label[y * w + x];
            // Of two differing neighbours only the left or upper one turns black: labels 5 5 8 8
            // in a row give one black pixel, at column 1.
            bool edge = (x + 1 < w && label[y * w + x + 1] != here) ||
                        (y + 1 < h && label[(y + 1) * w + x] != here);
            if (edge) {
                Paint(map, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), Black);
            }
        }
    }
    return map;
}

ZoneMap ZoneMapGenerator::Polylines(std::int32_t width, std::int32_t height, std::int32_t lines,
                                    std::int32_t segmentsPerLine) {
    ZoneMap map = WhiteMap(width, height,
                           "polylines " + std::to_string(width) + "x" + std::to_string(height) +
                               ", " + std::to_string(lines) + " lines");
    const std::uint32_t w = static_cast<std::uint32_t>(width);
    const std::uint32_t h = static_cast<std::uint32_t>(height);
    // A point on the given edge: 0 top, 1 right, 2 bottom, 3 left.
    auto onEdge = [&](std::uint32_t edge, std::int32_t& x, std::int32_t& y) {
        switch (edge) {
            case 0:
                x = static_cast<std::int32_t>(Below(w));
                y = 0;
                break;
            case 1:
                x = width - 1;
                y = static_cast<std::int32_t>(Below(h));
                break;
            case 2:
                x = static_cast<std::int32_t>(Below(w));
                y = height - 1;
                break;
            default:
                x = 0;
                y = static_cast<std::int32_t>(Below(h));
                break;
        }
    };
    for (std::int32_t line = 0; line < lines; ++line) {
        std::uint32_t startEdge = Below(4);
        // Adds 1 to 3 modulo 4, so the end edge always differs from the start edge: start 3 with a
        // draw of 0 gives edge 0.
        std::uint32_t endEdge = (startEdge + 1 + Below(3)) % 4;
        std::int32_t x = 0;
        std::int32_t y = 0;
        onEdge(startEdge, x, y);
        for (std::int32_t segment = 0; segment < segmentsPerLine; ++segment) {
            std::int32_t nx = 0;
            std::int32_t ny = 0;
            // Only the last segment ends on an edge; earlier ones end anywhere in the map. With
            // one segment the line runs straight from edge to edge.
            if (segment + 1 == segmentsPerLine) {
                onEdge(endEdge, nx, ny);
            } else {
                nx = static_cast<std::int32_t>(Below(w));
                ny = static_cast<std::int32_t>(Below(h));
            }
            DrawLine(map, x, y, nx, ny);
            x = nx;
            y = ny;
        }
    }
    return map;
}

void ZoneMapGenerator::Thicken(ZoneMap& map, std::int32_t thickness) {
    if (thickness <= 1) {
        return;
    }
    // Reads from a copy, because pixels blackened during the loop would otherwise count as walls
    // themselves and spread further right and down.
    const std::vector<std::uint8_t> source = map.pixels;
    // before + 1 + after equals thickness; an even thickness puts the extra pixel right and below:
    // 4 gives 1 before and 2 after.
    const std::int32_t before = (thickness - 1) / 2;
    const std::int32_t after = thickness / 2;
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            // One colour byte is enough to tell black (0) from white (255) here.
            if (source[(std::size_t(y) * map.width + x) * 4 + 2] != 0) {
                continue;
            }
            for (std::int32_t ny = std::max(0, y - before);
                 ny <= std::min(map.height - 1, y + after); ++ny) {
                for (std::int32_t nx = std::max(0, x - before);
                     nx <= std::min(map.width - 1, x + after); ++nx) {
                    Paint(map, nx, ny, Black);
                }
            }
        }
    }
}

ZoneMap ZoneMapGenerator::Grid(std::int32_t width, std::int32_t height, std::int32_t step) {
    ZoneMap map = WhiteMap(width, height,
                           "grid " + std::to_string(width) + "x" + std::to_string(height) +
                               ", every " + std::to_string(step) + " pixels");
    if (step <= 0) {
        return map;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        // Lines fall on the last index of each step: step 3 blackens 2, 5, 8 and leaves 0 and 1
        // white. Step 1 blackens the whole map.
        bool row = y % step == step - 1;
        for (std::int32_t x = 0; x < width; ++x) {
            if (row || x % step == step - 1) {
                Paint(map, x, y, Black);
            }
        }
    }
    return map;
}

ZoneMap ZoneMapGenerator::Serpentine(std::int32_t width, std::int32_t height,
                                     std::int32_t corridorWidth) {
    ZoneMap map = WhiteMap(width, height,
                           "serpentine " + std::to_string(width) + "x" + std::to_string(height) +
                               ", corridor " + std::to_string(corridorWidth));
    const std::int32_t c = std::max(corridorWidth, 1);
    // Capped at width - 1 so that on maps wider than one pixel a wall keeps at least one black
    // pixel.
    const std::int32_t gap = std::min(c, width - 1);
    // A wall takes one row after c free rows: with c = 3 the walls are at rows 3, 7 and 11, and y
    // / (c + 1) numbers them 0, 1, 2. Even ones open at the right, odd ones at the left.
    for (std::int32_t y = c; y < height; y += c + 1) {
        bool gapRight = (y / (c + 1)) % 2 == 0;
        for (std::int32_t x = 0; x < width; ++x) {
            bool inGap = gapRight ? x >= width - gap : x < gap;
            if (!inGap) {
                Paint(map, x, y, Black);
            }
        }
    }
    return map;
}

// The match is exact and case-sensitive. Polylines, grid and serpentine run with their default
// segment count, step and corridor width; other values need a direct call.
ZoneMap ZoneMapGenerator::Make(const std::string& kind, std::int32_t width, std::int32_t height,
                               std::int32_t count) {
    if (kind == "voronoi") {
        return Voronoi(width, height, count);
    }
    if (kind == "polylines") {
        return Polylines(width, height, count);
    }
    if (kind == "grid") {
        return Grid(width, height);
    }
    if (kind == "serpentine") {
        return Serpentine(width, height);
    }
    throw std::invalid_argument("unknown zone map kind: " + kind);
}

}  // namespace HalvoraBench

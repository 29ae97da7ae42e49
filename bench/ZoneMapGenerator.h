// ZoneMapGenerator: deterministic zone maps for the benchmarks and the
// peer race, as 32-bit pixel buffers (blue, green, red, alpha; rows from the
// top without padding), black 1-pixel borders on white.
//
// Four shapes:
//   - Voronoi: N seeds drawn uniformly; a pixel is a border pixel when its
//     nearest seed differs from that of its right or lower neighbour, so no
//     two white pixels of different cells touch along an edge. The nearest
//     seed comes from an exact two-pass distance transform (linear in pixels).
//   - Polylines: N random polylines of a few segments from edge to edge,
//     drawn with 8-connected lines (diagonal steps touch only at corners).
//   - Grid: every third row and column black: (w / 3) x (h / 3) zones of
//     2 x 2 pixels, the worst case for the number of zones.
//   - Serpentine: one zone, a corridor winding from the top row to the bottom
//     between horizontal walls that leave a gap alternately at the right and
//     the left end.
//
// The same seed always gives the same picture (own 64-bit generator, no
// standard distributions, whose output differs between libraries).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HalvoraBench {

// A named map of a benchmark: ZoneMapGenerator::Make's kind, size and count.
struct MapRecipe {
    const char* name;
    const char* kind;
    std::int32_t width;
    std::int32_t height;
    std::int32_t count;
};

struct ZoneMap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, B, G, R, A
    std::string description;           // e.g. "voronoi 3840x2160, 50 seeds"
};

class ZoneMapGenerator {
public:
    explicit ZoneMapGenerator(std::uint64_t seed = 20240601u);

    ZoneMap Voronoi(std::int32_t width, std::int32_t height, std::int32_t seeds);
    ZoneMap Polylines(std::int32_t width, std::int32_t height, std::int32_t lines,
                      std::int32_t segmentsPerLine = 4);
    static ZoneMap Grid(std::int32_t width, std::int32_t height, std::int32_t step = 3);
    static ZoneMap Serpentine(std::int32_t width, std::int32_t height,
                              std::int32_t corridorWidth = 3);

    // Draws every line `thickness` pixels thick: each black pixel also
    // paints the square of that side around it (from (thickness - 1) / 2
    // before it to thickness / 2 after it, in both directions).
    static void Thicken(ZoneMap& map, std::int32_t thickness);

    // Makes a map from a kind name ("voronoi", "polylines", "grid",
    // "serpentine"), its size and its count (seeds or lines; ignored by grid
    // and serpentine). Throws std::invalid_argument for an unknown kind.
    ZoneMap Make(const std::string& kind, std::int32_t width, std::int32_t height,
                 std::int32_t count);

private:
    std::uint64_t Next();
    // Uniform in [0, bound) by multiply-shift; bound > 0.
    std::uint32_t Below(std::uint32_t bound);

    std::uint64_t state;
};

}  // namespace HalvoraBench

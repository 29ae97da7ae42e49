// Orvo::Tessel::SeamlessZones: the waves of border cells, each marked when
// found, then given the smallest zone among its neighbours of the wave
// before.
#include "zones/SeamlessZones.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "error/WorkProgress.h"

namespace Orvo::Tessel {

// Each wave runs in three passes: decide every cell's zone, write the zones, then find the
// untouched border cells beside them. A cell leaves 0 once and never returns to it, so it joins
// one wave only. Rows are read at rowLength steps, which must be at least width, and no zone may
// use the largest 32-bit value, kept for Waiting.
std::uint64_t SeamlessZones::Grow(std::uint32_t* labels, std::int32_t width, std::int32_t height,
                                  std::size_t rowLength) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // A border cell found by a wave, its zone not yet decided.
    constexpr std::uint32_t Waiting = std::numeric_limits<std::uint32_t>::max();
    auto isZone = [](std::uint32_t label) { return label != 0 && label != Waiting; };
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    auto at = [&](std::size_t x, std::size_t y) -> std::uint32_t& {
        return labels[y * rowLength + x];
    };
    // Cells as (x, y) packed in 64 bits.
    auto pack = [](std::size_t x, std::size_t y) { return (std::uint64_t{y} << 32) | x; };
    std::vector<std::uint64_t> wave;
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            if (at(x, y) != 0) {
                continue;
            }
            // isZone also turns down cells marked earlier in this scan. In the row 1 0 0 0 the
            // cell x = 1 is marked, and x = 2 sees only a Waiting cell, so it stays 0 for the next
            // wave.
            if ((x > 0 && isZone(at(x - 1, y))) || (x + 1 < w && isZone(at(x + 1, y))) ||
                (y > 0 && isZone(at(x, y - 1))) || (y + 1 < h && isZone(at(x, y + 1)))) {
                at(x, y) = Waiting;
                wave.push_back(pack(x, y));
            }
        }
    }
    std::uint64_t grown = 0;
    std::vector<std::uint32_t> decided;
    std::vector<std::uint64_t> nextWave;
    // Without any zone the first wave is empty, so the labels stay as they were and the answer is
    // 0.
    while (!wave.empty()) {
        Error::ThrowIfWorkCancelled();
        // Decided from the wave before only (this wave's cells still wait).
        decided.resize(wave.size());
        for (std::size_t k = 0; k < wave.size(); ++k) {
            const std::size_t x = wave[k] & 0xFFFFFFFFu;
            const std::size_t y = wave[k] >> 32;
            // Waiting is above every zone number, so the first neighbour with a zone replaces it.
            // One is there for each cell, as a cell is queued only from beside a zone already
            // written.
            std::uint32_t zone = Waiting;
            auto consider = [&](std::uint32_t label) {
                if (isZone(label)) {
                    zone = std::min(zone, label);
                }
            };
            if (x > 0) {
                consider(at(x - 1, y));
            }
            if (x + 1 < w) {
                consider(at(x + 1, y));
            }
            if (y > 0) {
                consider(at(x, y - 1));
            }
            if (y + 1 < h) {
                consider(at(x, y + 1));
            }
            decided[k] = zone;
        }
        nextWave.clear();
        // Writing apart from deciding keeps the result free of the order in the wave. The row 3 0
        // 0 5 becomes 3 3 5 5; written at once, the third cell would see the new 3 and take it
        // instead of 5.
        for (std::size_t k = 0; k < wave.size(); ++k) {
            const std::size_t x = wave[k] & 0xFFFFFFFFu;
            const std::size_t y = wave[k] >> 32;
            at(x, y) = decided[k];
        }
        grown += wave.size();
        for (const std::uint64_t cell : wave) {
            const std::size_t x = cell & 0xFFFFFFFFu;
            const std::size_t y = cell >> 32;
            auto find = [&](std::size_t nx, std::size_t ny) {
                if (at(nx, ny) == 0) {
                    // Marking on discovery keeps a cell beside two cells of the wave from being
                    // queued, and counted, twice.
                    at(nx, ny) = Waiting;
                    nextWave.push_back(pack(nx, ny));
                }
            };
            if (x > 0) {
                find(x - 1, y);
            }
            if (x + 1 < w) {
                find(x + 1, y);
            }
            if (y > 0) {
                find(x, y - 1);
            }
            if (y + 1 < h) {
                find(x, y + 1);
            }
        }
        wave.swap(nextWave);
    }
    return grown;
}

}  // namespace Orvo::Tessel

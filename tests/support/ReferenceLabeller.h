// A plain zone labelling for tests and benchmarks to compare with and to
// feed the zone graph: a flood fill with an explicit stack from each
// unlabelled non-border pixel in row-major order, four neighbours.
//
// Labels are one per pixel, row-major: 0 for a border pixel, zones 1..N in
// the row-major order of their first pixel (the zone count's numbering).
// The zone fill steps diagonally only where one of the two cells beside the
// step is open, and that cell joins both ends along edges: four neighbours
// give the same zones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "zones/BorderRule.h"

namespace HalvoraTest {

// pixels: width * height pixels of four bytes, blue, green, red, alpha.
// Answers the labels; zoneCount receives N.
inline std::vector<std::uint32_t> LabelPixels(const std::uint8_t* pixels, std::int32_t width,
                                              std::int32_t height, Orvo::Tessel::BorderRule rule,
                                              std::uint32_t& zoneCount) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("negative size");
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    constexpr std::uint32_t Unlabelled = 0xFFFFFFFFu;
    std::vector<std::uint32_t> labels(w * h);
    for (std::size_t i = 0; i < w * h; ++i) {
        labels[i] = rule.IsBorder(pixels + 4 * i) ? 0 : Unlabelled;
    }
    zoneCount = 0;
    std::vector<std::size_t> stack;
    for (std::size_t seed = 0; seed < w * h; ++seed) {
        if (labels[seed] != Unlabelled) {
            continue;
        }
        const std::uint32_t zone = ++zoneCount;
        labels[seed] = zone;
        stack.push_back(seed);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            const std::size_t x = i % w;
            auto visit = [&](std::size_t j) {
                if (labels[j] == Unlabelled) {
                    labels[j] = zone;
                    stack.push_back(j);
                }
            };
            if (x > 0) {
                visit(i - 1);
            }
            if (x + 1 < w) {
                visit(i + 1);
            }
            if (i >= w) {
                visit(i - w);
            }
            if (i + w < w * h) {
                visit(i + w);
            }
        }
    }
    return labels;
}

}  // namespace HalvoraTest

// Orvo::Tessel::NarrowBorders: ring by ring growth of the zones into the
// border cells, then the seams (see BorderNarrowing.h).
#include "zones/BorderNarrowing.h"

#include <cstddef>
#include <limits>
#include <vector>

#include "error/WorkProgress.h"

namespace Orvo::Tessel {

namespace {
// A border cell two zones reached in the same ring, while growing.
constexpr std::uint32_t Seam = std::numeric_limits<std::uint32_t>::max();
}  // namespace

void NarrowBorders(std::uint32_t* labels, std::int32_t width, std::int32_t height,
                   std::int32_t reach) {
    if (width <= 0 || height <= 0 || reach <= 0) {
        return;
    }
    const auto w = static_cast<std::size_t>(width);
    const std::size_t count = w * static_cast<std::size_t>(height);
    // The zones around a cell through its four edges: the one zone, 0 for
    // none, Seam for two or more.
    const auto zoneAround = [&](std::size_t i) {
        const std::size_t x = i % w;
        std::uint32_t found = 0;
        const auto look = [&](std::size_t j) {
            const std::uint32_t label = labels[j];
            if (label != 0 && label != Seam) {
                found = found == 0 || found == label ? label : Seam;
            }
        };
        if (x > 0)
            look(i - 1);
        if (x + 1 < w)
            look(i + 1);
        if (i >= w)
            look(i - w);
        if (i + w < count)
            look(i + w);
        return found;
    };

    // The first ring: border cells beside a zone.
    std::vector<std::size_t> ring;
    // Progress: the first ring's search is the first half, the rings the
    // second.
    const auto steps = static_cast<std::uint64_t>(reach);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % (w * 64) == 0) {
            Error::ReportWork(Error::WorkStage::Counting, i, 2 * std::uint64_t{count});
            Error::ThrowIfWorkCancelled();
        }
        if (labels[i] == 0 && zoneAround(i) != 0) {
            ring.push_back(i);
        }
    }
    std::vector<std::uint32_t> grown;
    std::vector<std::size_t> next;
    for (std::int32_t step = 0; step < reach && !ring.empty(); ++step) {
        Error::ReportWork(Error::WorkStage::Counting,
                          count + count * static_cast<std::uint64_t>(step) / steps,
                          2 * std::uint64_t{count});
        Error::ThrowIfWorkCancelled();
        // Decided from the labels before this ring, then written at once.
        grown.resize(ring.size());
        for (std::size_t k = 0; k < ring.size(); ++k) {
            grown[k] = zoneAround(ring[k]);
        }
        for (std::size_t k = 0; k < ring.size(); ++k) {
            labels[ring[k]] = grown[k];
        }
        next.clear();
        for (std::size_t k = 0; k < ring.size(); ++k) {
            if (grown[k] == Seam) {
                continue;
            }
            const std::size_t i = ring[k];
            const std::size_t x = i % w;
            const auto add = [&](std::size_t j) {
                if (labels[j] == 0) {
                    labels[j] = Seam;  // queued once; decided in the next ring
                    next.push_back(j);
                }
            };
            if (x > 0)
                add(i - 1);
            if (x + 1 < w)
                add(i + 1);
            if (i >= w)
                add(i - w);
            if (i + w < count)
                add(i + w);
        }
        for (const std::size_t j : next) {
            labels[j] = 0;
        }
        ring.swap(next);
    }

    // Seams back to borders; a cell facing another zone to its right or
    // below becomes a border, so no two zones touch along an edge.
    for (std::size_t i = 0; i < count; ++i) {
        if (labels[i] == Seam) {
            labels[i] = 0;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t label = labels[i];
        if (label == 0) {
            continue;
        }
        const std::size_t x = i % w;
        const std::uint32_t right = x + 1 < w ? labels[i + 1] : 0;
        const std::uint32_t below = i + w < count ? labels[i + w] : 0;
        if ((right != 0 && right != label) || (below != 0 && below != label)) {
            labels[i] = 0;
        }
    }
}

}  // namespace Orvo::Tessel

// Orvo::Tessel::CountDiagnosis: one pass over pixels and labels together
// (near-black pixels, cells per zone), then the picture's four edges.
#include "map/CountDiagnosis.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "error/WorkProgress.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

namespace {

// Rows between two checks for cancellation.
constexpr std::size_t RowsPerCheck = 64;

}  // namespace

// Gives the near-black tally of Diagnose for a caller that has no labels, so no per-zone memory is
// needed. A picture with a side of 0 answers 0 before the pointer is looked at, so null pixels are
// refused only when there is something to read.
std::uint64_t CountDiagnosis::CountNearBlackPixels(const std::uint8_t* pixels, std::int32_t width,
                                                   std::int32_t height, BorderRule rule) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("count diagnosis: negative size");
    }
    // Widened only after the negative check: a side of -1 would turn into a huge unsigned size
    // here.
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (w == 0 || h == 0) {
        return 0;
    }
    if (pixels == nullptr) {
        throw std::invalid_argument("count diagnosis: no pixels");
    }
    std::uint64_t nearBlack = 0;
    for (std::size_t y = 0; y < h; ++y) {
        if (y % RowsPerCheck == 0) {
            Error::ThrowIfWorkCancelled();
        }
        const std::uint8_t* pixel = pixels + y * w * Graphics::StoredPixelBytes;
        for (std::size_t x = 0; x < w; ++x, pixel += Graphics::StoredPixelBytes) {
            nearBlack += IsNearBlackNonBorder(pixel, rule);
        }
    }
    return nearBlack;
}

// Tallies cells by label in one pass, derives the single-cell and largest zones from the tallies,
// then uses up those same tallies to count the edge zones.
CountDiagnosis CountDiagnosis::Diagnose(const std::uint8_t* pixels, const std::uint32_t* labels,
                                        std::int32_t width, std::int32_t height,
                                        std::uint32_t zoneCount, BorderRule rule) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("count diagnosis: negative size");
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    CountDiagnosis diagnosis;
    if (w == 0 || h == 0) {
        return diagnosis;
    }
    if (pixels == nullptr || labels == nullptr) {
        throw std::invalid_argument("count diagnosis: no pixels or no labels");
    }

    // Cells per zone, index 0 for the border cells.
    Memory::LargeBuffer cellsBuffer((static_cast<std::size_t>(zoneCount) + 1) *
                                    sizeof(std::uint64_t));
    // No loop clears the counts: the increments below rely on the buffer starting at zero.
    auto* cells = static_cast<std::uint64_t*>(cellsBuffer.GetData());
    for (std::size_t y = 0; y < h; ++y) {
        if (y % RowsPerCheck == 0) {
            Error::ThrowIfWorkCancelled();
        }
        const std::uint8_t* pixel = pixels + y * w * Graphics::StoredPixelBytes;
        const std::uint32_t* label = labels + y * w;
        std::uint64_t nearBlack = 0;
        for (std::size_t x = 0; x < w; ++x, pixel += Graphics::StoredPixelBytes) {
            // Tested before the label is used as an index. With zoneCount 3 the array has entries
            // 0 to 3, so label 3 is the last valid one and 4 throws.
            if (label[x] > zoneCount) {
                throw std::invalid_argument("count diagnosis: a label exceeds the zone count");
            }
            ++cells[label[x]];
            nearBlack += IsNearBlackNonBorder(pixel, rule);
        }
        diagnosis.nearBlackPixels += nearBlack;
    }

    // The counter is wider than zoneCount where size_t has 64 bits, so the <= test still ends at
    // the largest 32-bit count. Starting at 1 leaves out the border cells.
    for (std::size_t zone = 1; zone <= zoneCount; ++zone) {
        diagnosis.oneCellZones += cells[zone] == 1;
        // Strictly greater, so the lowest number wins a tie: areas 5, 9, 9 give zone 2.
        if (cells[zone] > diagnosis.largestZoneCells) {
            diagnosis.largestZoneCells = cells[zone];
            diagnosis.largestZone = static_cast<std::uint32_t>(zone);
        }
    }
    // The share is of all cells, border cells included: 6 cells in a 4 x 3 picture give 0.5.
    // Neither side can be 0 here.
    diagnosis.largestZoneShare =
        static_cast<double>(diagnosis.largestZoneCells) / (static_cast<double>(w) * h);

    // A zone on the edge is counted once: its count of cells is cleared.
    auto edge = [&](std::size_t index) {
        const std::uint32_t zone = labels[index];
        // Clearing destroys the tallies, so this must stay after the loop that reads them.
        if (zone != 0 && cells[zone] != 0) {
            cells[zone] = 0;
            ++diagnosis.edgeZones;
        }
    };
    // Corners come up in both loops, and in a picture one row high both calls reach the same cell;
    // the cleared tally keeps such repeats from counting twice.
    for (std::size_t x = 0; x < w; ++x) {
        edge(x);
        edge((h - 1) * w + x);
    }
    for (std::size_t y = 0; y < h; ++y) {
        edge(y * w);
        edge(y * w + w - 1);
    }
    return diagnosis;
}

}  // namespace Orvo::Tessel

// Orvo::Tessel::CountDiagnosis: one pass over pixels and labels together
// (near-black pixels, cells per zone), then the picture's four edges; or,
// from a labeller's runs, a pass over the pixels and one over the runs.
#include "zones/CountDiagnosis.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "error/WorkProgress.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

namespace {

// Rows between two checks for cancellation.
constexpr std::size_t RowsPerCheck = 64;

// The near-black pixels of a row that the rule does not take as borders.
std::uint64_t NearBlackInRow(const std::uint8_t* pixel, std::size_t width, BorderRule rule) {
    std::uint64_t nearBlack = 0;
    if (rule.threshold >= CountDiagnosis::NearBlackLimit) {
        return 0;  // every near-black pixel is a border
    }
    if constexpr (std::endian::native == std::endian::little &&
                  CountDiagnosis::NearBlackLimit == 32) {
        if (rule.threshold == 0) {
            // Blue, green and red of a pixel at once: a byte is at most 32
            // when neither it nor it plus 95 reaches 128 (a byte that does
            // carries into the next only when it is 161 or more, and then
            // fails the test itself); not black when any of them is not 0.
            for (std::size_t x = 0; x < width; ++x, pixel += 4) {
                std::uint32_t value = 0;
                std::memcpy(&value, pixel, 4);
                value &= 0x00FFFFFFu;
                nearBlack += static_cast<std::uint64_t>(
                    (value != 0) & (((value | (value + 0x005F5F5Fu)) & 0x00808080u) == 0));
            }
            return nearBlack;
        }
    }
    for (std::size_t x = 0; x < width; ++x, pixel += 4) {
        nearBlack += CountDiagnosis::IsNearBlackNonBorder(pixel, rule);
    }
    return nearBlack;
}

}  // namespace

std::uint64_t CountDiagnosis::CountNearBlackPixels(const std::uint8_t* pixels, std::int32_t width,
                                                   std::int32_t height, BorderRule rule) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("count diagnosis: negative size");
    }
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
            Error::ReportWork(Error::WorkStage::Counting, y, h);
            Error::ThrowIfWorkCancelled();
        }
        nearBlack += NearBlackInRow(pixels + y * w * Graphics::StoredPixelBytes, w, rule);
    }
    return nearBlack;
}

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
    auto* cells = static_cast<std::uint64_t*>(cellsBuffer.GetData());
    for (std::size_t y = 0; y < h; ++y) {
        if (y % RowsPerCheck == 0) {
            Error::ThrowIfWorkCancelled();
        }
        const std::uint8_t* pixel = pixels + y * w * Graphics::StoredPixelBytes;
        const std::uint32_t* label = labels + y * w;
        std::uint64_t nearBlack = 0;
        for (std::size_t x = 0; x < w; ++x, pixel += Graphics::StoredPixelBytes) {
            if (label[x] > zoneCount) {
                throw std::invalid_argument("count diagnosis: a label exceeds the zone count");
            }
            ++cells[label[x]];
            nearBlack += IsNearBlackNonBorder(pixel, rule);
        }
        diagnosis.nearBlackPixels += nearBlack;
    }

    for (std::size_t zone = 1; zone <= zoneCount; ++zone) {
        diagnosis.oneCellZones += cells[zone] == 1;
        if (cells[zone] > diagnosis.largestZoneCells) {
            diagnosis.largestZoneCells = cells[zone];
            diagnosis.largestZone = static_cast<std::uint32_t>(zone);
        }
    }
    diagnosis.largestZoneShare =
        static_cast<double>(diagnosis.largestZoneCells) / (static_cast<double>(w) * h);

    // A zone on the edge is counted once: its count of cells is cleared.
    auto edge = [&](std::size_t index) {
        const std::uint32_t zone = labels[index];
        if (zone != 0 && cells[zone] != 0) {
            cells[zone] = 0;
            ++diagnosis.edgeZones;
        }
    };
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

CountDiagnosis CountDiagnosis::Diagnose(const std::uint8_t* pixels, std::size_t stride,
                                        const ZoneLabeller& labels, BorderRule rule) {
    const auto w = static_cast<std::size_t>(labels.GetWidth());
    const auto h = static_cast<std::size_t>(labels.GetHeight());
    if (w == 0 || h == 0) {
        return CountDiagnosis{};
    }
    if (pixels == nullptr || stride < w * 4) {
        throw std::invalid_argument("count diagnosis: no pixels or rows shorter than the map's");
    }
    std::uint64_t nearBlack = 0;
    for (std::size_t y = 0; y < h; ++y) {
        if (y % RowsPerCheck == 0) {
            Error::ThrowIfWorkCancelled();
        }
        nearBlack += NearBlackInRow(pixels + y * stride, w, rule);
    }
    return Diagnose(nearBlack, labels);
}

CountDiagnosis CountDiagnosis::Diagnose(std::uint64_t nearBlackPixels, const ZoneLabeller& labels) {
    const auto w = static_cast<std::size_t>(labels.GetWidth());
    const auto h = static_cast<std::size_t>(labels.GetHeight());
    CountDiagnosis diagnosis;
    diagnosis.nearBlackPixels = nearBlackPixels;
    if (w == 0 || h == 0) {
        return diagnosis;
    }
    const std::uint32_t zoneCount = labels.GetZoneCount();
    for (std::uint32_t zone = 1; zone <= zoneCount; ++zone) {
        const std::uint64_t cells = labels.GetZoneArea(zone);
        diagnosis.oneCellZones += cells == 1;
        if (cells > diagnosis.largestZoneCells) {
            diagnosis.largestZoneCells = cells;
            diagnosis.largestZone = zone;
        }
    }
    diagnosis.largestZoneShare =
        static_cast<double>(diagnosis.largestZoneCells) / (static_cast<double>(w) * h);

    // Every run of the first and last rows touches the edge, and in the other
    // rows a run that starts in the first column or ends in the last.
    std::vector<bool> onEdge(static_cast<std::size_t>(zoneCount) + 1, false);
    auto edge = [&](std::uint32_t zone) {
        if (!onEdge[zone]) {
            onEdge[zone] = true;
            ++diagnosis.edgeZones;
        }
    };
    for (std::size_t y = 0; y < h; ++y) {
        const auto row = static_cast<std::int32_t>(y);
        const auto first = labels.RowBegin(row);
        const auto last = labels.RowEnd(row);
        if (first == last) {
            continue;
        }
        if (y == 0 || y + 1 == h) {
            for (auto run = first; run != last; ++run) {
                edge(run->zone);
            }
            continue;
        }
        if (first->start == 0) {
            edge(first->zone);
        }
        if (std::prev(last)->end == w) {
            edge(std::prev(last)->zone);
        }
    }
    return diagnosis;
}

}  // namespace Orvo::Tessel

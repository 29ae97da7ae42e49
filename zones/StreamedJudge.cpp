// Orvo::Tessel::StreamedJudge: the pixels of each row tallied and pushed into
// the line-end scanner as they pass; the zones' areas as they close.
#include "zones/StreamedJudge.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Orvo::Tessel {

namespace {

std::int32_t CheckedWidth(std::int32_t width) {
    if (width <= 0) {
        throw std::invalid_argument("streamed judge: a picture without width");
    }
    return width;
}

}  // namespace

StreamedJudge::StreamedJudge(std::int32_t width_, BorderSetting setting_)
    : width(CheckedWidth(width_)),
      setting(setting_),
      rule(setting_.PixelRule()),
      darkLimit(CountVerdict::DarkLimit(setting_)),
      ends(width_, &verdict.ends, CountVerdict::EndsKept) {}

void StreamedJudge::AddPixelRow(const std::uint8_t* bgra) {
    if (setting.automatic) {
        throw std::logic_error("streamed judge: the automatic rule's rows are border rows");
    }
    std::uint8_t* __restrict border = ends.NextRow();
    const std::uint8_t* __restrict pixels = bgra;
    const std::int32_t cells = width;
    // Every figure of a pixel follows from its brightest channel (the border
    // rule's own test is that channel against the threshold); written as
    // plain byte arithmetic so that the loop runs many pixels at a time.
    const std::uint8_t threshold = rule.threshold;
    std::uint32_t dark = 0;
    std::uint32_t nearBlack = 0;
    for (std::int32_t x = 0; x < cells; ++x) {
        const std::uint8_t* pixel = pixels + 4 * static_cast<std::size_t>(x);
        const std::uint8_t blueGreen = pixel[0] > pixel[1] ? pixel[0] : pixel[1];
        const std::uint8_t brightest = blueGreen > pixel[2] ? blueGreen : pixel[2];
        const std::uint8_t taken = brightest <= threshold;
        border[x] = taken;
        dark += static_cast<std::uint32_t>(brightest != 0) &
                static_cast<std::uint32_t>(brightest <= CountVerdict::NearBlackLimit);
        nearBlack += static_cast<std::uint32_t>(taken ^ 1U) &
                     static_cast<std::uint32_t>(brightest <= darkLimit);
    }
    verdict.darkPixels += dark;
    verdict.nearBlackPixels += nearBlack;
    ends.RowFilled();
    ++rows;
}

void StreamedJudge::AddBorderRow(const std::uint8_t* border) {
    if (!setting.automatic) {
        throw std::logic_error("streamed judge: border rows under the automatic rule only");
    }
    std::memcpy(ends.NextRow(), border, static_cast<std::size_t>(width));
    ends.RowFilled();
    ++rows;
}

void StreamedJudge::SetDarkPixels(std::uint64_t darkPixels) {
    if (!setting.automatic) {
        throw std::logic_error("streamed judge: dark pixels set under the automatic rule only");
    }
    verdict.darkPixels = darkPixels;
}

void StreamedJudge::AddZone(std::uint64_t area) {
    verdict.specks += area <= CountVerdict::SpeckCells;
    largestZone = std::max(largestZone, area);
}

CountVerdict StreamedJudge::Finish() {
    if (rows == 0) {
        return CountVerdict{};
    }
    verdict.largestZoneShare =
        static_cast<double>(largestZone) / (static_cast<double>(width) * static_cast<double>(rows));
    verdict.Conclude(ends.Finish());
    return std::move(verdict);
}

}  // namespace Orvo::Tessel

// Orvo::Tessel::StreamedJudge: the pixels of each row tallied and pushed into
// the line-end scanner as they pass; the zones' areas as they close.
#include "zones/StreamedJudge.h"

#include <algorithm>
#include <stdexcept>

namespace Orvo::Tessel {

namespace {

std::int32_t CheckedWidth(std::int32_t width, BorderSetting setting) {
    if (setting.automatic) {
        throw std::invalid_argument(
            "streamed judge: the automatic border rule needs the whole picture");
    }
    if (width <= 0) {
        throw std::invalid_argument("streamed judge: a picture without width");
    }
    return width;
}

}  // namespace

StreamedJudge::StreamedJudge(std::int32_t width_, BorderSetting setting_)
    : width(CheckedWidth(width_, setting_)),
      setting(setting_),
      rule(setting_.PixelRule()),
      darkLimit(CountVerdict::DarkLimit(setting_)),
      ends(width_, &verdict.ends, CountVerdict::EndsKept) {}

void StreamedJudge::AddPixelRow(const std::uint8_t* bgra) {
    std::uint8_t* border = ends.NextRow();
    std::uint64_t dark = 0;
    std::uint64_t nearBlack = 0;
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t* pixel = bgra + 4 * static_cast<std::size_t>(x);
        const std::uint8_t brightest = std::max({pixel[0], pixel[1], pixel[2]});
        const bool taken = rule.IsBorder(pixel);
        border[x] = taken;
        dark += brightest != 0 && brightest <= CountVerdict::NearBlackLimit;
        nearBlack += !taken && brightest <= darkLimit;
    }
    verdict.darkPixels += dark;
    verdict.nearBlackPixels += nearBlack;
    ends.RowFilled();
    ++rows;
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

// The processed map to PNG. The colours are known per zone, so the palette
// of a map of at most 256 colours is found from the zones' order (the order
// the colours first appear, as the writer would find them in the pixels) and
// each row is written as indices in one pass; any other map is written as RGB
// rows, without the writer's palette search.
#include "cli/ProcessedMapWriter.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_map>

#include "cli/CountTexts.h"
#include "cli/NameText.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "output/PngWriter.h"

namespace Orvo::Count {

namespace {

constexpr std::size_t PaletteLimit = 256;

std::uint32_t KeyOf(const Graphics::Color& colour) {
    return (std::uint32_t(colour.red) << 16) | (std::uint32_t(colour.green) << 8) | colour.blue;
}

// The palette of the picture (red, green, blue triples in the order the
// colours first appear in row-major order) and every zone's index in it;
// false when the picture has more colours than a palette holds. Zone k's
// colour first appears at its first cell, after those of zones 1..k-1, and
// black at the first border cell, after zonesBeforeBorder zones.
bool FindPalette(const std::vector<Graphics::Color>& colours,
                 std::optional<std::uint32_t> zonesBeforeBorder, std::vector<std::uint8_t>& palette,
                 std::vector<std::uint8_t>& zoneIndex) {
    std::unordered_map<std::uint32_t, std::uint8_t> indexOfColour;
    zoneIndex.assign(colours.size(), 0);
    auto add = [&](const Graphics::Color& colour, std::uint8_t& index) {
        const auto [it, added] =
            indexOfColour.emplace(KeyOf(colour), std::uint8_t(indexOfColour.size()));
        if (added) {
            if (indexOfColour.size() > PaletteLimit) {
                return false;
            }
            palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
        }
        index = it->second;
        return true;
    };
    const Graphics::Color black{0, 0, 0, 255};
    for (std::size_t zone = 0; zone < colours.size(); ++zone) {
        if ((zone > 0 && !add(colours[zone], zoneIndex[zone])) ||
            (zonesBeforeBorder == zone && !add(black, zoneIndex[0]))) {
            return false;
        }
    }
    return true;
}

// Where the labeller's map has its first border cell among the zones' first
// cells: the zones met before it are those numbered up to the highest seen.
std::optional<std::uint32_t> ZonesBeforeBorder(const Tessel::ZoneLabeller& labels) {
    const auto width = static_cast<std::uint32_t>(labels.GetWidth());
    std::uint32_t highest = 0;
    for (std::int32_t y = 0; y < labels.GetHeight(); ++y) {
        std::uint32_t x = 0;
        for (const auto run : labels.Runs(y)) {
            if (run.start > x) {
                return highest;
            }
            highest = std::max(highest, run.zone);
            x = run.end;
        }
        if (x < width) {
            return highest;
        }
    }
    return std::nullopt;
}

// The bridges' cells, row by row: (y, x) pairs in row-major order.
class BridgeCells {
public:
    explicit BridgeCells(const std::vector<Tessel::GapBridge>& bridges) {
        for (const Tessel::GapBridge& bridge : bridges) {
            for (std::size_t k = 0; k < bridge.xs.size(); ++k) {
                cells.emplace_back(bridge.ys[k], bridge.xs[k]);
            }
        }
        std::sort(cells.begin(), cells.end());
    }
    bool IsEmpty() const { return cells.empty(); }
    // Calls paint(x) for the bridge cells of row y.
    template <typename Paint>
    void ForRow(std::int32_t y, Paint&& paint) const {
        auto cell = std::lower_bound(cells.begin(), cells.end(), std::pair{y, std::int32_t{-1}});
        for (; cell != cells.end() && cell->first == y; ++cell) {
            paint(static_cast<std::size_t>(cell->second));
        }
    }

private:
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
};

}  // namespace

namespace {

// The picture from rows of runs, under the tool's caption.
bool WriteFromRuns(std::int32_t width, std::int32_t height,
                   const std::vector<Graphics::Color>& colours,
                   std::optional<std::uint32_t> zonesBeforeBorder,
                   const ProcessedMapWriter::ZoneRows& runsOf, const std::string& path,
                   const std::vector<Tessel::GapBridge>& bridges) {
    using Output::PngWriter;
    return Error::RunHandled(CountTexts::CaptionTool, false, [&] {
        if (width <= 0 || height <= 0 || colours.empty()) {
            throw Error::Exception(CountTexts::NothingToWrite, CountTexts::CaptionTool);
        }
        if (zonesBeforeBorder && *zonesBeforeBorder >= colours.size()) {
            throw std::logic_error("processed map: the border after more zones than there are");
        }
        // Each row's zones have their colours.
        const auto checked = [&](std::int32_t y) {
            const std::span<const ProcessedMapWriter::ZoneRun> runs = runsOf(y);
            for (const ProcessedMapWriter::ZoneRun& run : runs) {
                if (run.zone == 0 || run.zone >= colours.size() || run.start >= run.end ||
                    run.end > static_cast<std::uint32_t>(width)) {
                    throw std::logic_error("processed map: a run outside the row or the zones");
                }
            }
            return runs;
        };
        std::vector<std::uint8_t> palette;
        std::vector<std::uint8_t> zoneIndex;
        Output::AtomicFile file(path);
        PngWriter::Outcome outcome;
        const BridgeCells bridgeCells(bridges);
        const Graphics::Color bridgeColour = Tessel::GapBridges::Colour;
        bool indexed = FindPalette(colours, zonesBeforeBorder, palette, zoneIndex);
        std::uint8_t bridgeIndex = 0;
        if (indexed && !bridgeCells.IsEmpty()) {
            std::size_t entry = 0;
            while (entry < palette.size() / 3 && (palette[3 * entry] != bridgeColour.red ||
                                                  palette[3 * entry + 1] != bridgeColour.green ||
                                                  palette[3 * entry + 2] != bridgeColour.blue)) {
                ++entry;
            }
            if (entry == palette.size() / 3) {
                palette.insert(palette.end(),
                               {bridgeColour.red, bridgeColour.green, bridgeColour.blue});
            }
            indexed = entry < PaletteLimit;
            bridgeIndex = static_cast<std::uint8_t>(entry);
        }
        if (indexed) {
            const std::uint8_t border = zoneIndex[0];
            const auto rows = [&](std::int32_t y, std::uint8_t* indices) {
                std::memset(indices, border, static_cast<std::size_t>(width));
                for (const ProcessedMapWriter::ZoneRun& run : checked(y)) {
                    std::memset(indices + run.start, zoneIndex[run.zone], run.end - run.start);
                }
                bridgeCells.ForRow(y, [&](std::size_t x) { indices[x] = bridgeIndex; });
            };
            outcome = PngWriter::WriteIndexed(file, width, height, palette, rows);
        } else {
            const auto rows = [&](std::int32_t y, std::uint8_t* rgb) {
                std::memset(rgb, 0, static_cast<std::size_t>(width) * 3);
                for (const ProcessedMapWriter::ZoneRun& run : checked(y)) {
                    const Graphics::Color colour = colours[run.zone];
                    std::uint8_t* pixel = rgb + std::size_t{run.start} * 3;
                    for (std::uint32_t x = run.start; x < run.end; ++x, pixel += 3) {
                        pixel[0] = colour.red;
                        pixel[1] = colour.green;
                        pixel[2] = colour.blue;
                    }
                }
                bridgeCells.ForRow(y, [&](std::size_t x) {
                    rgb[3 * x] = bridgeColour.red;
                    rgb[3 * x + 1] = bridgeColour.green;
                    rgb[3 * x + 2] = bridgeColour.blue;
                });
            };
            Output::PngSettings settings;
            settings.tryPalette = false;  // more colours than a palette holds
            outcome = PngWriter::Write(file, width, height, rows, settings);
        }
        switch (outcome) {
            case PngWriter::Outcome::Written:
                return true;
            case PngWriter::Outcome::FileFailed:
                throw Error::Exception(
                    CountTexts::CannotWrite + Error::FromUtf8(NameText::Readable(path) + ": " +
                                                              file.GetFailure().Reason()),
                    CountTexts::CaptionTool);
            case PngWriter::Outcome::BadSize:
                throw Error::Exception(CountTexts::NothingToWrite, CountTexts::CaptionTool);
            case PngWriter::Outcome::EncoderFailed:
                break;
        }
        throw Error::Exception(CountTexts::NoMemoryForPicture, CountTexts::CaptionTool);
    });
}

}  // namespace

bool ProcessedMapWriter::Write(const Tessel::ZoneLabeller& labels,
                               const std::vector<Graphics::Color>& colours, const std::string& path,
                               const std::vector<Tessel::GapBridge>& bridges) {
    std::vector<ZoneRun> row;
    const auto runsOf = [&](std::int32_t y) {
        row.clear();
        for (const auto run : labels.Runs(y)) {
            row.push_back({run.start, run.end, run.zone});
        }
        return std::span<const ZoneRun>(row);
    };
    return WriteFromRuns(labels.GetWidth(), labels.GetHeight(), colours, ZonesBeforeBorder(labels),
                         runsOf, path, bridges);
}

bool ProcessedMapWriter::WriteRows(std::int32_t width, std::int32_t height,
                                   const std::vector<Graphics::Color>& colours,
                                   std::optional<std::uint32_t> zonesBeforeBorder,
                                   const ZoneRows& rows, const std::string& path) {
    return WriteFromRuns(width, height, colours, zonesBeforeBorder, rows, path, {});
}

}  // namespace Orvo::Count

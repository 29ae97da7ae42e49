// One file through load, map, count and the exports, each stage timed with
// the steady clock.
#include "cli/CountJob.h"

#include <chrono>
#include <ctime>
#include <memory>

#include "cli/CountTexts.h"
#include "cli/ZoneStatistics.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapZoneCounter.h"
#include "map/MemorySurface.h"

namespace Orvo::Count {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The counter seeds its colours from a clock function (a plain function
// pointer); with --seed the tool gives it this one, which answers the seed.
std::time_t givenSeed = 0;

std::time_t SeedClock(std::time_t* out) {
    if (out != nullptr) {
        *out = givenSeed;
    }
    return givenSeed;
}

}  // namespace

CountJob::CountJob(const CountOptions& options) : options(options) {
    previous = Error::SetMessagePresenter(
        [this](const std::u16string& text, const std::u16string& caption, unsigned int flags) {
            if (!shown.empty()) {
                shown += "\n";
            }
            shown += Error::ToUtf8(caption) + ": " + Error::ToUtf8(text);
            return previous(text, caption, flags);
        });
}

CountJob::~CountJob() {
    Error::SetMessagePresenter(previous);
}

CountResult CountJob::Run(const std::string& file, const std::string& outputPath) {
    CountResult result;
    result.file = file;
    shown.clear();

    auto start = Clock::now();
    std::unique_ptr<Graphics::Image> image;
    Error::RunHandledAction(CountTexts::CaptionLoad, [&] {
        image = std::make_unique<Graphics::Image>(Error::FromUtf8(file), CountTexts::MapImageName);
    });
    result.loadMs = MillisecondsSince(start);
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) {
        // The image has shown why; a map of an empty image would only add an
        // allocation failure.
        if (shown.empty()) {
            Error::ShowErrorBox(CountTexts::EmptyImage + Error::FromUtf8(file),
                                CountTexts::CaptionTool);
        }
        result.error = shown;
        return result;
    }
    result.width = image->GetWidth();
    result.height = image->GetHeight();

    Tessel::MemorySurface surface;
    std::unique_ptr<Tessel::Map> map;
    start = Clock::now();
    Error::RunHandledAction(CountTexts::CaptionProcess,
                            [&] { map = std::make_unique<Tessel::Map>(image.get(), &surface); });
    result.mapMs = MillisecondsSince(start);
    if (!map) {
        result.error = shown;
        return result;
    }
    // The map has copied every pixel into its cells. The picture's pixels
    // are released now (the image object stays, empty, since the map points
    // to it), so they are not held beside the cells and the written picture.
    image->Clear();

    start = Clock::now();
    Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
        Tessel::MapZoneCounter counter(map.get());
        if (options.seed) {
            givenSeed = static_cast<std::time_t>(*options.seed);
            counter.SetClock(&SeedClock);
        }
        result.zones = counter.CountZones();
    });
    result.countMs = MillisecondsSince(start);
    if (!shown.empty()) {
        // A fill or the counter failed: the number is not the map's count.
        result.error = shown;
        return result;
    }

    const Tessel::MapCell* cells = map->GetCells();
    if (!outputPath.empty()) {
        start = Clock::now();
        bool written = writer.Write(cells, result.width, result.height, outputPath);
        result.writeMs = MillisecondsSince(start);
        result.output = outputPath;
        if (!written) {
            result.error = shown;
            return result;
        }
    }
    if (!options.stats.empty()) {
        start = Clock::now();
        std::uint64_t zones = 0;
        bool written =
            ZoneStatistics::WriteCsv(options.stats, cells, result.width, result.height, zones);
        result.statsMs = MillisecondsSince(start);
        if (!written) {
            Error::ShowErrorBox(CountTexts::CannotWriteStats + Error::FromUtf8(options.stats),
                                CountTexts::CaptionTool);
            result.error = shown;
            return result;
        }
        if (zones != static_cast<std::uint64_t>(result.zones)) {
            Error::ShowErrorBox(CountTexts::CountFailed + Error::FromUtf8(file),
                                CountTexts::CaptionTool);
            result.error = shown;
            return result;
        }
    }
    result.counted = true;
    return result;
}

}  // namespace Orvo::Count

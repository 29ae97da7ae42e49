// One file through load, map, count and the exports, each stage timed with
// the steady clock.
#include "cli/CountJob.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/CountTexts.h"
#include "cli/NameText.h"
#include "cli/ProcessedMapWriter.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapZoneCounter.h"
#include "map/MemorySurface.h"
#include "map/RandomZoneColors.h"

namespace Orvo::Count {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

CountJob::CountJob(const CountOptions& givenOptions) : options(givenOptions) {
    previous = Error::SetMessagePresenter(
        [this](const std::u16string& text, const std::u16string& caption, unsigned int flags) {
            shown.push_back(Error::ToUtf8(caption) + ": " + Error::ToUtf8(text));
            return (flags & Error::MessageFlags::YesNo) != 0 ? Error::ButtonCode::No
                                                             : Error::ButtonCode::Ok;
        });
}

CountJob::~CountJob() {
    Error::SetMessagePresenter(previous);
}

CountResult CountJob::Run(const std::string& file, const std::string& outputPath,
                          StatisticsFile* stats) {
    CountResult result;
    result.file = file;
    shown.clear();

    auto start = Clock::now();
    std::unique_ptr<Graphics::Image> image;
    // A name the system cannot look up (too long, a loop of links, a folder
    // that cannot be searched) is not a missing file: say why.
    if (struct stat status{}; stat(file.c_str(), &status) != 0 && errno != ENOENT) {
        const std::string reason = std::error_code(errno, std::generic_category()).message();
        Error::ShowErrorBox(
            CountTexts::CannotOpen + Error::FromUtf8(NameText::Readable(file) + ": " + reason),
            CountTexts::CaptionTool);
        result.failures = shown;
        return result;
    }
    Error::RunHandledAction(CountTexts::CaptionLoad, [&] {
        image = std::make_unique<Graphics::Image>(file, CountTexts::MapImageName);
    });
    result.loadMs = MillisecondsSince(start);
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) {
        // The image has shown why; a map of an empty image would only add an
        // allocation failure.
        if (shown.empty()) {
            Error::ShowErrorBox(CountTexts::EmptyImage + Error::FromUtf8(NameText::Readable(file)),
                                CountTexts::CaptionTool);
        }
        result.failures = shown;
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
        result.failures = shown;
        return result;
    }
    // The map has copied every pixel into its cells. The picture's pixels
    // are released now (the image object stays, empty, since the map points
    // to it), so they are not held beside the cells and the written picture.
    image->Clear();

    start = Clock::now();
    Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
        Tessel::MapZoneCounter counter(map.get());
        // With --seed the colours are the program's, seeded with the number.
        std::optional<Tessel::RandomZoneColors> seeded;
        if (options.seed) {
            seeded.emplace(*options.seed);
            counter.SetColorSource(&*seeded);
        }
        result.zones = counter.CountZones();
    });
    result.countMs = MillisecondsSince(start);
    if (!shown.empty()) {
        // A fill or the counter failed: the number is not the map's count.
        result.failures = shown;
        return result;
    }

    const Tessel::MapCell* cells = map->GetCells();
    if (!outputPath.empty()) {
        start = Clock::now();
        bool written = ProcessedMapWriter::Write(cells, result.width, result.height, outputPath);
        result.writeMs = MillisecondsSince(start);
        result.output = outputPath;
        if (!written) {
            result.failures = shown;
            return result;
        }
    }
    if (stats != nullptr) {
        // A statistics file that fails is the run's failure: the caller
        // reports it for every file once the run is over.
        start = Clock::now();
        std::uint64_t zones = 0;
        const bool written = stats->Append(file, cells, result.width, result.height, zones);
        result.statsMs = MillisecondsSince(start);
        if (written && zones != static_cast<std::uint64_t>(result.zones)) {
            Error::ShowErrorBox(CountTexts::CountFailed + Error::FromUtf8(NameText::Readable(file)),
                                CountTexts::CaptionTool);
            result.failures = shown;
            return result;
        }
    }
    result.counted = true;
    return result;
}

}  // namespace Orvo::Count

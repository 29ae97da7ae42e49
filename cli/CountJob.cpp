// One file through load, labelling, colours and the exports, each stage timed
// with the steady clock.
#include "cli/CountJob.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "cli/BoxCapture.h"
#include "cli/CountTexts.h"
#include "cli/NameText.h"
#include "cli/ProcessedMapWriter.h"
#include "cli/ZoneStatistics.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "loader/LoadLimits.h"
#include "map/RandomZoneColors.h"
#include "memory/LargeBuffer.h"
#include "output/GeoJsonWriter.h"
#include "output/SvgWriter.h"
#include "zones/BorderNarrowing.h"
#include "zones/CountDiagnosis.h"
#include "zones/CountVerdict.h"
#include "zones/DarkLines.h"
#include "zones/DistinctColouring.h"
#include "zones/GapBridges.h"
#include "zones/LabelImageWriter.h"
#include "zones/SeamlessZones.h"
#include "zones/StreamedJudge.h"
#include "zones/StreamedLabeller.h"
#include "zones/ZoneAdjacency.h"
#include "zones/ZoneLabeller.h"
#include "zones/ZoneOutlines.h"

namespace Orvo::Count {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::u16string& message) {
    throw Error::Exception(message, CountTexts::CaptionTool);
}

}  // namespace

CountJob::CountJob(const CountOptions& givenOptions) : options(givenOptions) {}

std::uint64_t CountJob::BytesPerPixel(const CountOptions& options) {
    const bool distinct = options.colours == CountOptions::Colouring::Distinct;
    const bool exported = !options.adjacency.empty();
    const bool labels = exported || distinct || !options.labels.empty();
    // The colouring's own adjacency of narrowed lines: the rings of border
    // cells the narrowing walks, and a copy of the labels when the label
    // image needs them as counted.
    const std::uint64_t colouring = distinct ? 24 + 12 + (options.labels.empty() ? 0 : 4) : 0;
    // The automatic rule's brightness and border mask, a byte each.
    const std::uint64_t automatic = options.automaticBorders ? 2 : 0;
    // Closing gaps copies the runs of the first labelling for the second.
    const std::uint64_t bridging = options.closeGaps > 0 ? 4 : 0;
    // The outlines: about a vertex (16 bytes) per pixel on a map of 2 x 2
    // zones, far fewer on real maps; seamless: a label per pixel besides,
    // and the waves.
    const std::uint64_t polygons =
        options.polygons.empty() ? 0 : 16 + (options.seamless ? 4 + 8 : 0);
    return 4 + 4 + (labels ? 4 : 0) + (exported ? 24 : 0) + colouring + automatic + bridging +
           polygons;
}

CountResult CountJob::Run(std::size_t index, const std::string& file, const std::string& outputPath,
                          CountRun& run) {
    CountResult result;
    result.file = file;
    result.blackThreshold = options.blackThreshold;
    result.automaticBorders = options.automaticBorders;
    shown.clear();
    BoxCapture capture(shown);
    auto failed = [&] {
        result.failures = shown;
        return result;
    };
    auto ended = [&run](const char* stage) {
        if (run.stageEnded) {
            run.stageEnded(stage);
        }
    };

    auto start = Clock::now();
    std::optional<Loader::DecodedPicture> picture;
    // A name the system cannot look up (too long, a loop of links, a folder
    // that cannot be searched) is not a missing file: say why.
    if (struct stat status{}; stat(file.c_str(), &status) != 0 && errno != ENOENT) {
        const std::string reason = std::error_code(errno, std::generic_category()).message();
        Error::ShowErrorBox(
            CountTexts::CannotOpen + Error::FromUtf8(NameText::Readable(file) + ": " + reason),
            CountTexts::CaptionTool);
        return failed();
    }
    if (options.streaming != CountOptions::Streaming::Never && options.OutputsAllowStreaming() &&
        outputPath.empty() && run.adjacency == nullptr) {
        if (std::optional<CountResult> streamed = RunStreamed(index, file, run)) {
            return std::move(*streamed);
        }
    }
    // What this file holds from its decoding on, reserved among the files
    // counted at once as soon as the decoder has read the size and before it
    // decodes (the picture itself is checked against the limit when loaded):
    // files decoded together cannot pass the limit together.
    std::optional<MemoryBudget::Reservation> reservation;
    const std::uint64_t reservedPerPixel =
        std::max(BytesPerPixel(options), Loader::LoadLimits::GetBytesPerPixel());
    // The pixels stay where the decoder wrote them (no raster copy): the
    // labelling reads them once, in place.
    {
        const Loader::LoadLimits::ScopedAdmission admitted([&](std::uint64_t declared) {
            reservation.emplace(run.budget, index, declared * reservedPerPixel);
        });
        Error::RunHandledAction(CountTexts::CaptionLoad,
                                [&] { picture.emplace(Graphics::Image::LoadMapped(file)); });
    }
    result.loadMs = MillisecondsSince(start);
    ended("load");
    constexpr auto Largest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (!picture || !picture->outcome.IsLoaded() || picture->pixels == nullptr ||
        picture->width == 0 || picture->height == 0 || picture->width > Largest ||
        picture->height > Largest) {
        // The load has shown why; a labelling of an empty picture would only
        // add a failure of its own.
        if (shown.empty()) {
            Error::ShowErrorBox(CountTexts::EmptyImage + Error::FromUtf8(NameText::Readable(file)),
                                CountTexts::CaptionTool);
        }
        return failed();
    }
    if (picture->frames > 1) {
        result.notes.push_back(Error::ToUtf8(CountTexts::CaptionTool) + ": " +
                               Error::ToUtf8(CountTexts::FirstFrameOnly1) +
                               std::to_string(picture->frames) +
                               Error::ToUtf8(CountTexts::FirstFrameOnly2));
    }
    const std::int32_t width = result.width = static_cast<std::int32_t>(picture->width);
    const std::int32_t height = result.height = static_cast<std::int32_t>(picture->height);
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    // A picture whose size its decoder could not announce: reserved now.
    if (!reservation) {
        reservation.emplace(run.budget, index, pixels * BytesPerPixel(options));
    }

    const Tessel::BorderSetting setting{options.blackThreshold, options.automaticBorders};
    const Tessel::BorderRule rule = setting.PixelRule();
    const std::size_t stride = std::size_t(width) * 4;
    Tessel::ZoneLabeller labeller;
    // The gaps closed before the zones are counted (--close-gaps).
    std::vector<Tessel::GapBridge> bridges;
    start = Clock::now();
    Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
        std::uint32_t zones =
            setting.automatic
                ? Tessel::DarkLines::Label(labeller, picture->pixels, width, height, stride)
                : labeller.LabelPixels(picture->pixels, width, height, stride, rule);
        std::uint64_t distantEnds = 0;
        if (options.closeGaps > 0) {
            Tessel::GapBridges::Found found = Tessel::GapBridges::Find(labeller, options.closeGaps);
            bridges = std::move(found.bridges);
            distantEnds = found.openEnds;
            Tessel::GapBridges::Apply(labeller, bridges);
            zones = labeller.GetZoneCount();
            result.bridges = bridges.size();
        }
        if (zones > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            Fail(CountTexts::TooManyZones + Error::FromUtf8(std::to_string(zones)));
        }
        result.zones = static_cast<std::int32_t>(zones);
        result.verdict = Tessel::CountVerdict::Judge(picture->pixels, stride, labeller, setting);
        result.verdict->AddDistantEnds(distantEnds);
        if (options.json || options.check) {
            // The automatic rule takes every near-black pixel as border.
            const Tessel::BorderRule diagnosed =
                setting.automatic ? Tessel::BorderRule{Tessel::DarkLines::DarkLimit} : rule;
            result.diagnosis =
                Tessel::CountDiagnosis::Diagnose(picture->pixels, stride, labeller, diagnosed);
            // A threshold is suggested only when it makes the count clean.
            if (setting.IsExact() && result.verdict->IsDoubtful() &&
                result.diagnosis->nearBlackPixels != 0) {
                const Tessel::BorderSetting tried{Tessel::CountDiagnosis::NearBlackLimit, false};
                Tessel::ZoneLabeller trial;
                trial.LabelPixels(picture->pixels, width, height, stride, tried.PixelRule());
                if (!Tessel::CountVerdict::Judge(picture->pixels, stride, trial, tried)
                         .IsDoubtful()) {
                    result.suggestedThreshold = tried.threshold;
                }
            }
        }
    });
    // The pixels are not needed any more: released before anything else is
    // made, so they are not held beside the labels or the written picture.
    picture.reset();
    result.countMs = MillisecondsSince(start);
    if (!shown.empty()) {
        return failed();
    }
    ended("count");

    // One label per pixel, for the adjacency and the label image only.
    const bool distinct = options.colours == CountOptions::Colouring::Distinct;
    const bool needAdjacency = run.adjacency != nullptr;
    const bool needLabels = distinct || needAdjacency || !options.labels.empty();
    std::optional<Memory::LargeBuffer> labelBuffer;
    // The adjacency exported (--adjacency): neighbours across lines one cell
    // wide. The colouring's: the same after thick lines are narrowed
    // (BorderNarrowing.h), so that zones facing each other across a line of
    // a few cells get different colours too, as in the viewer.
    Tessel::ZoneAdjacency adjacency;
    Tessel::ZoneAdjacency colouringAdjacency;
    const auto zones = static_cast<std::uint32_t>(result.zones);
    if (needLabels) {
        start = Clock::now();
        Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
            labelBuffer.emplace(pixels * sizeof(std::uint32_t));
            labeller.WriteLabels(static_cast<std::uint32_t*>(labelBuffer->GetData()),
                                 static_cast<std::size_t>(width));
            auto* labels = static_cast<std::uint32_t*>(labelBuffer->GetData());
            if (needAdjacency) {
                adjacency = Tessel::ZoneAdjacency(labels, width, height, zones);
            }
            if (distinct) {
                // The label image needs the labels as counted: narrow a copy.
                std::optional<Memory::LargeBuffer> copy;
                std::uint32_t* narrowed = labels;
                if (!options.labels.empty()) {
                    copy.emplace(pixels * sizeof(std::uint32_t));
                    narrowed = static_cast<std::uint32_t*>(copy->GetData());
                    std::copy(labels, labels + pixels, narrowed);
                }
                Tessel::NarrowBorders(narrowed, width, height, Tessel::NeighbourReach);
                colouringAdjacency = Tessel::ZoneAdjacency(narrowed, width, height, zones);
            }
        });
        result.adjacencyMs = MillisecondsSince(start);
        if (!shown.empty()) {
            return failed();
        }
        ended("adjacency");
    }

    // Zone k's colour at index k; index 0, the border, stays black.
    start = Clock::now();
    std::vector<Graphics::Color> colours;
    Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
        colours.assign(std::size_t{zones} + 1, Graphics::Color{0, 0, 0, 255});
        if (distinct) {
            try {
                const std::vector<Graphics::Color> distinctColours =
                    Tessel::DistinctColouring::Colours(colouringAdjacency);
                std::copy(distinctColours.begin(), distinctColours.end(), colours.begin() + 1);
            } catch (const std::length_error&) {
                Fail(CountTexts::TooManyColours + Error::FromUtf8(NameText::Readable(file)));
            }
            return;
        }
        // The program's colours: seeded with the clock, or with --seed.
        std::optional<Tessel::RandomZoneColors> source;
        if (options.seed) {
            source.emplace(*options.seed);
        } else {
            source.emplace();
        }
        source->Begin();
        for (std::uint32_t zone = 1; zone <= zones; ++zone) {
            colours[zone] = source->NextColor();
        }
    });
    result.colourMs = MillisecondsSince(start);
    if (!shown.empty()) {
        return failed();
    }
    ended("colour");

    if (!options.labels.empty()) {
        start = Clock::now();
        Error::RunHandledAction(CountTexts::CaptionTool, [&] {
            Output::WriteFailure failure;
            const auto outcome = Tessel::LabelImageWriter::WriteFile(
                options.labels, static_cast<const std::uint32_t*>(labelBuffer->GetData()), width,
                height, failure);
            if (outcome != Tessel::LabelImageWriter::Outcome::Written) {
                Fail(CountTexts::CannotWriteLabels +
                     Error::FromUtf8(NameText::Readable(options.labels) + ": " +
                                     (failure.IsFailed() ? failure.Reason() : "no pixels")));
            }
        });
        result.labelsMs = MillisecondsSince(start);
        if (!shown.empty()) {
            return failed();
        }
        ended("labels");
    }
    labelBuffer.reset();

    if (!options.polygons.empty()) {
        start = Clock::now();
        Error::RunHandledAction(CountTexts::CaptionTool, [&] {
            Tessel::ZoneOutlines outlines;
            if (options.seamless) {
                // The zones grown over the borders need a label per pixel.
                Memory::LargeBuffer grown(pixels * sizeof(std::uint32_t));
                auto* labels = static_cast<std::uint32_t*>(grown.GetData());
                labeller.WriteLabels(labels, static_cast<std::size_t>(width));
                Tessel::SeamlessZones::Grow(labels, width, height, static_cast<std::size_t>(width));
                outlines.Trace(labels, width, height, static_cast<std::size_t>(width), zones,
                               Tessel::ZoneOutlines::Junctions::Kept);
            } else {
                outlines.Trace(labeller);
            }
            Output::WriteFailure failure;
            const bool written =
                options.polygonFormat == CountOptions::PolygonFormat::Svg
                    ? Output::SvgWriter::WriteFile(options.polygons, outlines, colours, failure)
                    : Output::GeoJsonWriter::WriteFile(options.polygons, outlines, colours,
                                                       failure);
            if (!written) {
                Fail(CountTexts::CannotWritePolygons +
                     Error::FromUtf8(NameText::Readable(options.polygons) + ": " +
                                     failure.Reason()));
            }
        });
        result.polygonsMs = MillisecondsSince(start);
        if (!shown.empty()) {
            return failed();
        }
        ended("polygons");
    }

    if (!outputPath.empty()) {
        start = Clock::now();
        const bool written = ProcessedMapWriter::Write(labeller, colours, outputPath, bridges);
        result.writeMs = MillisecondsSince(start);
        result.output = outputPath;
        if (!written) {
            return failed();
        }
        ended("write");
    }

    if (run.stats != nullptr || run.adjacency != nullptr || run.bridges != nullptr) {
        // A CSV that fails is the run's failure: the caller reports it for
        // every file once the run is over.
        auto append = [&] {
            start = Clock::now();
            if (run.stats != nullptr) {
                AppendZoneStatistics(
                    run, file,
                    [&](const ZoneStatistics::Visitor& visit) {
                        return ZoneStatistics::ForEachZone(labeller, colours, visit);
                    },
                    zones);
            }
            if (run.adjacency != nullptr) {
                run.adjacency->Append(file, adjacency);
            }
            if (run.bridges != nullptr) {
                run.bridges->Append(file, bridges);
            }
            result.statsMs = MillisecondsSince(start);
        };
        AppendInOrder(run, index, append);
        if (!shown.empty()) {
            return failed();
        }
        ended("stats");
    }
    result.counted = true;
    return result;
}

std::optional<CountResult> CountJob::RunStreamed(std::size_t index, const std::string& file,
                                                 CountRun& run) {
    CountResult result;
    result.file = file;
    result.blackThreshold = options.blackThreshold;
    auto failed = [&] {
        result.failures = shown;
        return result;
    };
    auto ended = [&run](const char* stage) {
        if (run.stageEnded) {
            run.stageEnded(stage);
        }
    };
    const Tessel::BorderRule rule{options.blackThreshold};
    const bool diagnose = options.json || options.check;
    Tessel::CountDiagnosis diagnosis;
    std::vector<ZoneRecord> records;  // with --stats: every zone, in zone order
    std::optional<Tessel::RandomZoneColors> colours;
    if (run.stats != nullptr) {
        // The colours the whole-picture path gives zone k: the k-th of the sequence.
        if (options.seed) {
            colours.emplace(*options.seed);
        } else {
            colours.emplace();
        }
        colours->Begin();
    }
    auto numbered = [&](const Tessel::StreamedLabeller::Zone& zone) {
        if (zone.number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            Fail(CountTexts::TooManyZones + Error::FromUtf8(std::to_string(zone.number)));
        }
        if (diagnose) {
            diagnosis.oneCellZones += zone.area == 1;
            diagnosis.edgeZones += zone.edges != 0;
            if (zone.area > diagnosis.largestZoneCells) {
                diagnosis.largestZoneCells = zone.area;
                diagnosis.largestZone = static_cast<std::uint32_t>(zone.number);
            }
        }
        if (colours) {
            ZoneRecord record;
            record.zone = static_cast<std::int32_t>(zone.number);
            record.firstX = zone.firstX;
            record.firstY = zone.firstY;
            record.area = zone.area;
            record.minX = zone.minX;
            record.minY = zone.firstY;
            record.maxX = zone.maxX;
            record.maxY = zone.maxY;
            record.color = colours->NextColor();
            records.push_back(record);
        }
    };

    std::optional<Tessel::StreamedLabeller> labeller;
    // The verdict gathered as the rows pass (never the automatic rule here).
    std::optional<Tessel::StreamedJudge> judge;
    // With the diagnosis of an exact count: the same rows counted and judged
    // under the near-black threshold as well, to suggest it when it makes
    // the count clean (as the whole path does with a second labelling).
    const Tessel::BorderSetting trialSetting{Tessel::CountDiagnosis::NearBlackLimit, false};
    std::optional<Tessel::StreamedLabeller> trialLabeller;
    std::optional<Tessel::StreamedJudge> trialJudge;
    std::optional<MemoryBudget::Reservation> reservation;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t row = 0;
    Loader::DecoderClient::RowReceiver receiver;
    receiver.begin = [&](std::uint32_t w, std::uint32_t h) {
        const std::uint64_t needed = std::uint64_t{w} * StreamedBytesPerColumn;
        const std::uint64_t limit = Loader::LoadLimits::EffectiveMemoryLimit();
        if (needed > limit) {
            Loader::LoadOutcome refused(Loader::LoadEnding::TooLarge);
            refused.width = w;
            refused.height = h;
            refused.bytes = needed;
            refused.limitBytes = limit;
            return refused;
        }
        width = w;
        height = h;
        reservation.emplace(run.budget, index, needed);
        // Zones are numbered only for what needs their numbers: the count
        // alone then holds two rows and the open zones, whatever the map.
        labeller.emplace(static_cast<std::int32_t>(w),
                         diagnose || colours ? Tessel::StreamedLabeller::ZoneSink(numbered)
                                             : Tessel::StreamedLabeller::ZoneSink());
        judge.emplace(static_cast<std::int32_t>(w),
                      Tessel::BorderSetting{options.blackThreshold, false});
        labeller->SetAreaSink([&judge](std::uint64_t area) { judge->AddZone(area); });
        if (diagnose && options.blackThreshold == 0) {
            trialLabeller.emplace(static_cast<std::int32_t>(w));
            trialJudge.emplace(static_cast<std::int32_t>(w), trialSetting);
            trialLabeller->SetAreaSink(
                [&trialJudge](std::uint64_t area) { trialJudge->AddZone(area); });
        }
        return Loader::LoadOutcome(Loader::LoadEnding::Loaded);
    };
    receiver.row = [&](const std::uint8_t* pixels) {
        if (row % Tessel::ZoneLabeller::RowsPerReport == 0) {
            Error::ReportWork(Error::WorkStage::Counting, row, height);
            Error::ThrowIfWorkCancelled();
        }
        labeller->AddPixelRow(pixels, rule);
        judge->AddPixelRow(pixels);
        if (trialLabeller) {
            trialLabeller->AddPixelRow(pixels, trialSetting.PixelRule());
            trialJudge->AddPixelRow(pixels);
        }
        if (diagnose) {
            diagnosis.nearBlackPixels += Tessel::CountDiagnosis::CountNearBlackPixels(
                pixels, static_cast<std::int32_t>(width), 1, rule);
        }
        ++row;
    };

    auto start = Clock::now();
    Loader::LoadOutcome outcome(Loader::LoadEnding::NotLoaded);
    Error::RunHandledAction(CountTexts::CaptionProcess,
                            [&] { outcome = Graphics::Image::LoadRows(file, receiver); });
    if (outcome.ending == Loader::LoadEnding::NotStreamed && shown.empty()) {
        return std::nullopt;
    }
    result.loadMs = MillisecondsSince(start);
    ended("load");
    if (!outcome.IsLoaded() || !shown.empty()) {
        return failed();
    }
    start = Clock::now();
    Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
        labeller->Finish();
        const std::uint64_t zones = labeller->GetZoneCount();
        if (zones > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            Fail(CountTexts::TooManyZones + Error::FromUtf8(std::to_string(zones)));
        }
        result.zones = static_cast<std::int32_t>(zones);
        result.verdict = judge->Finish();
        if (trialLabeller && result.verdict->IsDoubtful() && diagnosis.nearBlackPixels != 0) {
            trialLabeller->Finish();
            if (!trialJudge->Finish().IsDoubtful()) {
                result.suggestedThreshold = trialSetting.threshold;
            }
        }
    });
    result.width = static_cast<std::int32_t>(width);
    result.height = static_cast<std::int32_t>(height);
    if (diagnose) {
        diagnosis.largestZoneShare =
            static_cast<double>(diagnosis.largestZoneCells) / (static_cast<double>(width) * height);
        result.diagnosis = diagnosis;
    }
    result.countMs = MillisecondsSince(start);
    if (!shown.empty()) {
        return failed();
    }
    ended("count");

    if (run.stats != nullptr) {
        const auto zones = static_cast<std::uint64_t>(result.zones);
        auto append = [&] {
            start = Clock::now();
            AppendZoneStatistics(
                run, file,
                [&](const ZoneStatistics::Visitor& visit) {
                    for (const ZoneRecord& record : records) {
                        visit(record);
                    }
                    return static_cast<std::uint64_t>(records.size());
                },
                zones);
            result.statsMs = MillisecondsSince(start);
        };
        AppendInOrder(run, index, append);
        if (!shown.empty()) {
            return failed();
        }
        ended("stats");
    }
    result.counted = true;
    return result;
}

void CountJob::AppendZoneStatistics(CountRun& run, const std::string& file,
                                    const StatisticsFile::ZoneSource& zonesOf,
                                    std::uint64_t zones) {
    std::uint64_t listed = 0;
    const bool written = run.stats->Append(file, zonesOf, listed);
    if (written && listed != zones) {
        Error::ShowErrorBox(CountTexts::CountFailed + Error::FromUtf8(NameText::Readable(file)),
                            CountTexts::CaptionTool);
    }
}

// A CSV that fails is the run's failure: the caller reports it for every file
// once the run is over.
void CountJob::AppendInOrder(CountRun& run, std::size_t index,
                             const std::function<void()>& append) {
    Error::RunHandledAction(CountTexts::CaptionTool, [&] {
        if (run.inOrder) {
            run.inOrder(index, append);
        } else {
            append();
        }
    });
}

}  // namespace Orvo::Count

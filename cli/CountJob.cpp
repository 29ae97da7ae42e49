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
#include "cli/StreamedMapWriter.h"
#include "cli/ZoneStatistics.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "loader/LoadLimits.h"
#include "loader/PictureLoad.h"
#include "map/RandomZoneColors.h"
#include "memory/LargeBuffer.h"
#include "output/GeoJsonWriter.h"
#include "output/LabelImageWriter.h"
#include "output/SvgWriter.h"
#include "zones/CountDiagnosis.h"
#include "zones/CountVerdict.h"
#include "zones/DarkLineRows.h"
#include "zones/DarkLines.h"
#include "zones/DistinctColouring.h"
#include "zones/GapBridges.h"
#include "zones/PixelRuns.h"
#include "zones/SeamlessZones.h"
#include "zones/StreamedAdjacency.h"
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

// The decoded picture's part of the memory a count holds (blue, green, red,
// alpha), which a count from rows never holds.
constexpr std::uint64_t PictureBytesPerPixel = 4;

// The answer to a decoder's size that refuses the rows: a picture whose
// count would need `needed` bytes, more than the memory limit (or too large
// a side).
Loader::LoadOutcome RefusedAsTooLarge(std::uint32_t width, std::uint32_t height,
                                      std::uint64_t needed) {
    Loader::LoadOutcome refused(Loader::LoadEnding::TooLarge);
    refused.width = width;
    refused.height = height;
    refused.bytes = needed;
    refused.limitBytes = Loader::LoadLimits::EffectiveMemoryLimit();
    return refused;
}

void EndStage(const CountRun& run, const char* stage) {
    if (run.stageEnded) {
        run.stageEnded(stage);
    }
}

// The verdict of a count whose rows pass once, gathered as they pass: the
// judge of the rule counted with, and with the diagnosis the near-black
// pixels the rule did not take and, for an exact count, the same rows
// counted and judged under the near-black threshold, to suggest it when it
// makes the count clean (as the whole path does with a second labelling).
// Under the automatic rule the judge takes the border rows as they are
// found, and the dark grey pixels at the end; the rule takes every
// near-black pixel as border, so the diagnosis finds none.
//
// The rows of that trial labelling are the count's own until a row has
// near-black pixels. When the count keeps its runs (a ZoneLabeller given),
// the trial labelling starts only at such a row, after the runs of the rows
// before it: a map without near-black pixels is labelled once. A count that
// keeps nothing may leave the trial to a second reading of the file
// (trialLater), made only when the count asks for a suggestion
// (WantsTrialLater, SecondReadingIsClean).
// The rule of the trial labelling of an exact count with near-black pixels:
// the near-black threshold.
constexpr Tessel::BorderSetting NearBlackTrial{Tessel::CountDiagnosis::NearBlackLimit, false};

// Whether the rows of `file`, read again, make a clean count under the
// near-black threshold; false when the file cannot be read again as it was
// (another size, changed since `stamp`, a failed reading: boxes it showed
// are the caller's to drop).
bool SecondReadingIsClean(const std::string& file, const StreamedMapWriter::FileStamp& stamp,
                          std::uint32_t width, std::uint32_t height) {
    std::optional<Tessel::StreamedLabeller> labeller;
    std::optional<Tessel::StreamedJudge> judge;
    Loader::DecoderClient::RowReceiver receiver;
    receiver.begin = [&](std::uint32_t w, std::uint32_t h) {
        if (w != width || h != height) {
            return Loader::LoadOutcome(Loader::LoadEnding::NotStreamed);
        }
        labeller.emplace(static_cast<std::int32_t>(w));
        judge.emplace(static_cast<std::int32_t>(w), NearBlackTrial);
        labeller->SetAreaSink([&judge](std::uint64_t area) { judge->AddZone(area); });
        return Loader::LoadOutcome(Loader::LoadEnding::Loaded);
    };
    receiver.row = [&](const std::uint8_t* pixels) {
        labeller->AddPixelRow(pixels, NearBlackTrial.PixelRule());
        judge->AddPixelRow(pixels);
    };
    if (!Loader::PictureLoad::LoadRows(file, receiver).IsLoaded() || !labeller) {
        return false;
    }
    const std::optional<StreamedMapWriter::FileStamp> after =
        StreamedMapWriter::FileStamp::Of(file);
    if (!after || !after->IsSame(stamp)) {
        return false;
    }
    labeller->Finish();
    return !judge->Finish().IsDoubtful();
}

class RowsJudged {
public:
    RowsJudged(std::int32_t rowWidth, Tessel::BorderSetting setting, bool diagnosed,
               const Tessel::ZoneLabeller* keptRuns = nullptr, bool trialLater = false)
        : width(rowWidth),
          automatic(setting.automatic),
          diagnose(diagnosed),
          later(diagnosed && setting.IsExact() && trialLater),
          counted(keptRuns),
          judge(rowWidth, setting) {
        if (diagnose && setting.IsExact() && !later) {
            trialJudge.emplace(rowWidth, NearBlackTrial);
            if (counted == nullptr) {
                StartTrial();
            }
        }
    }
    RowsJudged(const RowsJudged&) = delete;
    RowsJudged& operator=(const RowsJudged&) = delete;

    // The next row, after the labelling of the count has taken it and
    // counted its near-black pixels into nearBlackPixels.
    void AddRow(const std::uint8_t* pixels) {
        if (!automatic) {
            judge.AddPixelRow(pixels);
        }
        if (trialJudge) {
            if (!trialLabeller && nearBlackPixels != 0) {
                // The first row with near-black pixels: the trial takes the
                // count's runs of the rows before it.
                StartTrial();
                const std::int32_t before = counted->GetRowsAdded() - 1;
                std::vector<Tessel::StreamedLabeller::Span> spans;
                for (std::int32_t y = 0; y < before; ++y) {
                    spans.clear();
                    for (const auto run : counted->RunsAdded(y)) {
                        spans.push_back({run.start, run.end});
                    }
                    trialLabeller->AddRuns(spans);
                }
            }
            if (trialLabeller) {
                trialLabeller->AddPixelRow(pixels, NearBlackTrial.PixelRule());
            }
            trialJudge->AddPixelRow(pixels);
        }
    }
    // Under the automatic rule: a row of the border as it is found, and the
    // dark grey pixels once all rows have come.
    void AddBorderRow(const std::uint8_t* border) { judge.AddBorderRow(border); }
    void SetDarkPixels(std::uint64_t darkPixels) { judge.SetDarkPixels(darkPixels); }
    // The labelling of the count counts the diagnosis's near-black pixels
    // as it cuts each row into runs.
    bool Diagnosed() const { return diagnose; }
    // A zone of the count, once each.
    void AddZone(std::uint64_t area) { judge.AddZone(area); }
    // Once every row and zone has come: the verdict and the suggested
    // threshold into the result.
    void Finish(CountResult& result) {
        result.verdict = judge.Finish();
        if (trialLabeller && result.verdict->IsDoubtful() && nearBlackPixels != 0) {
            trialLabeller->Finish();
            if (!trialJudge->Finish().IsDoubtful()) {
                result.suggestedThreshold = NearBlackTrial.threshold;
            }
        }
    }

    // After Finish: whether the trial left to a second reading is needed (a
    // doubtful count with near-black pixels).
    bool WantsTrialLater(const CountResult& result) const {
        return later && result.verdict && result.verdict->IsDoubtful() && nearBlackPixels != 0;
    }

    std::uint64_t nearBlackPixels = 0;

private:
    void StartTrial() {
        trialLabeller.emplace(width);
        trialLabeller->SetAreaSink([this](std::uint64_t area) { trialJudge->AddZone(area); });
    }

    std::int32_t width;
    bool automatic;
    bool diagnose;
    bool later;
    const Tessel::ZoneLabeller* counted;
    Tessel::StreamedJudge judge;
    std::optional<Tessel::StreamedLabeller> trialLabeller;
    std::optional<Tessel::StreamedJudge> trialJudge;
};

// Thrown from a row of a streamed count under the automatic rule when a
// dark grey pixel comes after a row whose border depended on whether the
// picture has one went on under the exact rule: the count is then made
// from the whole picture.
struct RuleUndecided {};

}  // namespace

CountJob::CountJob(const CountOptions& givenOptions) : options(givenOptions) {}

std::uint64_t CountJob::BytesPerPixel(const CountOptions& options) {
    // What every count holds: the decoded picture (PictureBytesPerPixel) and
    // the zones' runs, up to about 4 bytes a pixel on a map of 2 x 2 zones.
    constexpr std::uint64_t Runs = 4;
    // A label per pixel, for the label image, the adjacency and the colouring.
    constexpr std::uint64_t Label = 4;
    // The adjacency exported, with its lists (measured on that map).
    constexpr std::uint64_t Adjacency = 24;
    // The colouring's own adjacency of narrowed lines and the rings of border
    // cells the narrowing walks; a copy of the labels when the label image
    // needs them as counted.
    constexpr std::uint64_t ColouringAdjacency = 24;
    constexpr std::uint64_t NarrowingRings = 12;
    constexpr std::uint64_t LabelCopy = 4;
    // Closing gaps copies the runs of the first labelling for the second.
    constexpr std::uint64_t RunsCopy = 4;
    // The outlines: about a vertex (16 bytes) a pixel on a map of 2 x 2
    // zones, far fewer on real maps; seamless: a label per pixel besides,
    // and the waves.
    constexpr std::uint64_t Vertices = 16;
    constexpr std::uint64_t SeamlessLabel = 4;
    constexpr std::uint64_t SeamlessWaves = 8;

    const bool distinct = options.colours == CountOptions::Colouring::Distinct;
    const bool exported = !options.adjacency.empty();
    const bool labelled = !options.labels.empty();
    std::uint64_t bytes = PictureBytesPerPixel + Runs;
    if (exported || distinct || labelled) {
        bytes += Label;
    }
    if (exported) {
        bytes += Adjacency;
    }
    if (distinct) {
        bytes += ColouringAdjacency + NarrowingRings + (labelled ? LabelCopy : 0);
    }
    // The automatic rule holds a window of rows (DarkLineRows), nothing
    // that grows with the picture's height.
    if (options.closeGaps > 0) {
        bytes += RunsCopy;
    }
    if (!options.polygons.empty()) {
        bytes += Vertices + (options.seamless ? SeamlessLabel + SeamlessWaves : 0);
    }
    return bytes;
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

    // A name the system cannot look up (too long, a loop of links, a folder
    // that cannot be searched) is not a missing file: say why.
    if (struct stat status{}; stat(file.c_str(), &status) != 0 && errno != ENOENT) {
        const std::string reason = std::error_code(errno, std::generic_category()).message();
        Error::ShowErrorBox(
            CountTexts::CannotOpen + Error::FromUtf8(NameText::Readable(file) + ": " + reason),
            CountTexts::CaptionTool);
        return failed();
    }
    // The count alone streams; the processed picture streams too (read
    // twice) when forced, or when the runs would be too many (CountRows).
    const bool streams =
        options.streaming != CountOptions::Streaming::Never && options.OutputsAllowStreaming();
    if (streams && (outputPath.empty() || options.streaming == CountOptions::Streaming::Always)) {
        if (std::optional<CountResult> streamed = RunStreamed(index, file, outputPath, run)) {
            return std::move(*streamed);
        }
    }
    Counted counted;
    Counting how = Counting::NotStreamed;
    if (options.streaming != CountOptions::Streaming::Never && options.RowsSuffice()) {
        how = CountRows(index, file, run, result, counted, streams);
    }
    if (how == Counting::ReadTwice) {
        if (std::optional<CountResult> streamed = RunStreamed(index, file, outputPath, run)) {
            return std::move(*streamed);
        }
        how = Counting::NotStreamed;
    }
    if (how == Counting::NotStreamed) {
        how = CountWhole(index, file, run, result, counted);
    }
    if (how == Counting::Failed) {
        return failed();
    }
    EndStage(run, "count");

    const bool distinct = options.colours == CountOptions::Colouring::Distinct;
    if ((distinct || run.adjacency != nullptr || !options.labels.empty()) &&
        !RunStage(run, "adjacency", result.adjacencyMs.emplace(), CountTexts::CaptionProcess,
                  [&] { MakeLabels(run, result, counted); })) {
        return failed();
    }
    if (!RunStage(run, "colour", result.colourMs, CountTexts::CaptionProcess,
                  [&] { MakeColours(file, result, counted); })) {
        return failed();
    }
    if (!options.labels.empty() &&
        !RunStage(run, "labels", result.labelsMs.emplace(), CountTexts::CaptionTool,
                  [&] { WriteLabelImage(result, counted); })) {
        return failed();
    }
    counted.labels.reset();
    if (!options.polygons.empty() &&
        !RunStage(run, "polygons", result.polygonsMs.emplace(), CountTexts::CaptionTool,
                  [&] { WritePolygons(result, counted); })) {
        return failed();
    }
    if (!outputPath.empty()) {
        result.output = outputPath;
        const auto start = Clock::now();
        const bool written = ProcessedMapWriter::Write(counted.labeller, counted.colours,
                                                       outputPath, counted.bridges);
        result.writeMs = MillisecondsSince(start);
        if (!written) {
            return failed();
        }
        EndStage(run, "write");
    }
    if (run.stats != nullptr || run.adjacency != nullptr || run.bridges != nullptr) {
        AppendRecords(run, index, file, result, counted);
        if (!shown.empty()) {
            return failed();
        }
        EndStage(run, "stats");
    }
    result.counted = true;
    return result;
}

bool CountJob::RunStage(CountRun& run, const char* stage, double& milliseconds,
                        const std::u16string& caption, const std::function<void()>& work) {
    const auto start = Clock::now();
    Error::RunHandledAction(caption, work);
    milliseconds = MillisecondsSince(start);
    if (!shown.empty()) {
        return false;
    }
    EndStage(run, stage);
    return true;
}

void CountJob::MakeLabels(const CountRun& run, const CountResult& result, Counted& counted) const {
    const std::int32_t width = result.width;
    const std::int32_t height = result.height;
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    const auto zones = static_cast<std::uint32_t>(result.zones);
    counted.labels.emplace(pixels * sizeof(std::uint32_t));
    auto* labels = static_cast<std::uint32_t*>(counted.labels->GetData());
    counted.labeller.WriteLabels(labels, static_cast<std::size_t>(width));
    if (run.adjacency != nullptr) {
        counted.adjacency = Tessel::ZoneAdjacency(labels, width, height, zones);
    }
    if (options.colours == CountOptions::Colouring::Distinct) {
        // The label image needs the labels as counted: narrow a copy.
        std::optional<Memory::LargeBuffer> copy;
        std::uint32_t* narrowed = labels;
        if (!options.labels.empty()) {
            copy.emplace(pixels * sizeof(std::uint32_t));
            narrowed = static_cast<std::uint32_t*>(copy->GetData());
            std::copy(labels, labels + pixels, narrowed);
        }
        counted.colouringAdjacency =
            Tessel::DistinctColouring::NeighboursOf(narrowed, width, height, zones);
    }
}

void CountJob::MakeColours(const std::string& file, const CountResult& result,
                           Counted& counted) const {
    const auto zones = static_cast<std::uint32_t>(result.zones);
    // Zone k's colour at index k; index 0, the border, stays black.
    counted.colours.assign(std::size_t{zones} + 1, Graphics::Color{0, 0, 0, 255});
    if (options.colours == CountOptions::Colouring::Distinct) {
        try {
            const std::vector<Graphics::Color> distinct =
                Tessel::DistinctColouring::Colours(counted.colouringAdjacency);
            std::copy(distinct.begin(), distinct.end(), counted.colours.begin() + 1);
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
        counted.colours[zone] = source->NextColor();
    }
}

void CountJob::WriteLabelImage(const CountResult& result, const Counted& counted) const {
    Output::WriteFailure failure;
    const auto outcome = Output::LabelImageWriter::WriteFile(
        options.labels, static_cast<const std::uint32_t*>(counted.labels->GetData()), result.width,
        result.height, failure);
    if (outcome != Output::LabelImageWriter::Outcome::Written) {
        Fail(CountTexts::CannotWriteLabels +
             Error::FromUtf8(NameText::Readable(options.labels) + ": " +
                             (failure.IsFailed() ? failure.Reason() : "no pixels")));
    }
}

void CountJob::WritePolygons(const CountResult& result, const Counted& counted) const {
    const std::int32_t width = result.width;
    const std::int32_t height = result.height;
    Tessel::ZoneOutlines outlines;
    if (options.seamless) {
        // The zones grown over the borders need a label per pixel.
        Memory::LargeBuffer grown(std::uint64_t(width) * std::uint64_t(height) *
                                  sizeof(std::uint32_t));
        auto* labels = static_cast<std::uint32_t*>(grown.GetData());
        counted.labeller.WriteLabels(labels, static_cast<std::size_t>(width));
        Tessel::SeamlessZones::Grow(labels, width, height, static_cast<std::size_t>(width));
        outlines.Trace(labels, width, height, static_cast<std::size_t>(width),
                       static_cast<std::uint32_t>(result.zones),
                       Tessel::ZoneOutlines::Junctions::Kept);
    } else {
        outlines.Trace(counted.labeller);
    }
    Output::WriteFailure failure;
    const bool written =
        options.polygonFormat == CountOptions::PolygonFormat::Svg
            ? Output::SvgWriter::WriteFile(options.polygons, outlines, counted.colours, failure)
            : Output::GeoJsonWriter::WriteFile(options.polygons, outlines, counted.colours,
                                               failure);
    if (!written) {
        Fail(CountTexts::CannotWritePolygons +
             Error::FromUtf8(NameText::Readable(options.polygons) + ": " + failure.Reason()));
    }
}

// A CSV that fails is the run's failure: the caller reports it for every file
// once the run is over.
void CountJob::AppendRecords(CountRun& run, std::size_t index, const std::string& file,
                             CountResult& result, const Counted& counted) {
    auto append = [&] {
        const auto start = Clock::now();
        if (run.stats != nullptr) {
            AppendZoneStatistics(
                run, file,
                [&](const ZoneStatistics::Visitor& visit) {
                    return ZoneStatistics::ForEachZone(counted.labeller, counted.colours, visit);
                },
                static_cast<std::uint64_t>(result.zones));
        }
        if (run.adjacency != nullptr) {
            run.adjacency->Append(file, counted.adjacency);
        }
        if (run.bridges != nullptr) {
            run.bridges->Append(file, counted.bridges);
        }
        result.statsMs = MillisecondsSince(start);
    };
    AppendInOrder(run, index, append);
}

CountJob::Counting CountJob::CountWhole(std::size_t index, const std::string& file, CountRun& run,
                                        CountResult& result, Counted& counted) {
    auto start = Clock::now();
    std::optional<Loader::DecodedPicture> picture;
    // What this file holds from its decoding on, reserved among the files
    // counted at once as soon as the decoder has read the size and before it
    // decodes (the picture itself is checked against the limit when loaded):
    // files decoded together cannot pass the limit together.
    const std::uint64_t reservedPerPixel =
        std::max(BytesPerPixel(options), Loader::LoadLimits::GetBytesPerPixel());
    // The pixels stay where the decoder wrote them (no raster copy): the
    // labelling reads them once, in place.
    {
        const Loader::LoadLimits::ScopedAdmission admitted([&](std::uint64_t declared) {
            counted.reservation.emplace(run.budget, index, declared * reservedPerPixel);
        });
        Error::RunHandledAction(CountTexts::CaptionLoad,
                                [&] { picture.emplace(Loader::PictureLoad::LoadMapped(file)); });
    }
    result.loadMs = MillisecondsSince(start);
    EndStage(run, "load");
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
        return Counting::Failed;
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
    if (!counted.reservation) {
        counted.reservation.emplace(run.budget, index, pixels * BytesPerPixel(options));
    }

    const Tessel::BorderSetting setting{options.blackThreshold, options.automaticBorders};
    const Tessel::BorderRule rule = setting.PixelRule();
    const std::size_t stride = std::size_t(width) * 4;
    Tessel::ZoneLabeller& labeller = counted.labeller;
    std::vector<Tessel::GapBridge>& bridges = counted.bridges;
    start = Clock::now();
    Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
        const bool diagnosed = options.json || options.check;
        // The near-black pixels of the diagnosis, counted by the labelling
        // as it reads the pixels (the automatic rule takes them all as
        // border: none), and under the automatic rule the dark grey pixels,
        // counted on its way: the verdict has nothing else to read the
        // pixels for.
        static_assert(Tessel::DarkLines::DarkLimit >= Tessel::CountDiagnosis::NearBlackLimit);
        std::uint64_t nearBlack = 0;
        std::uint64_t darkGreyPixels = 0;
        std::uint32_t zones =
            setting.automatic ? Tessel::DarkLines::Label(labeller, picture->pixels, width, height,
                                                         stride, &darkGreyPixels)
            : diagnosed       ? labeller.LabelPixels(picture->pixels, width, height, stride, rule,
                                                     Tessel::CountDiagnosis::NearBlackLimit, nearBlack)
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
        result.verdict =
            setting.automatic
                ? Tessel::CountVerdict::JudgeAutomatic(labeller, darkGreyPixels)
                : Tessel::CountVerdict::Judge(picture->pixels, stride, labeller, setting);
        result.verdict->AddDistantEnds(distantEnds);
        if (diagnosed) {
            result.diagnosis = Tessel::CountDiagnosis::Diagnose(nearBlack, labeller);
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
        return Counting::Failed;
    }
    return Counting::Done;
}

CountJob::Counting CountJob::CountRows(std::size_t index, const std::string& file, CountRun& run,
                                       CountResult& result, Counted& counted, bool mayReadTwice) {
    const Tessel::BorderRule rule{options.blackThreshold};
    Tessel::ZoneLabeller& labeller = counted.labeller;
    std::optional<RowsJudged> judged;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool readTwice = false;
    Loader::DecoderClient::RowReceiver receiver;
    receiver.begin = [&](std::uint32_t w, std::uint32_t h) {
        // What the file holds from here on: every output's own memory, the
        // runs that take the picture's place, and the rows in flight.
        const std::uint64_t pixels = std::uint64_t{w} * h;
        const std::uint64_t needed = pixels * (BytesPerPixel(options) - PictureBytesPerPixel) +
                                     std::uint64_t{w} * StreamedBytesPerColumn;
        constexpr auto Largest =
            static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
        const bool tooLarge = needed > Loader::LoadLimits::EffectiveMemoryLimit();
        if (mayReadTwice && (tooLarge || pixels > RunsPixelLimit) && w <= Largest && h <= Largest) {
            readTwice = true;
            return Loader::LoadOutcome(Loader::LoadEnding::NotStreamed);
        }
        if (tooLarge || w > Largest || h > Largest) {
            return RefusedAsTooLarge(w, h, needed);
        }
        width = static_cast<std::int32_t>(w);
        height = static_cast<std::int32_t>(h);
        counted.reservation.emplace(run.budget, index, needed);
        labeller.BeginRows(width, height);
        judged.emplace(width, Tessel::BorderSetting{options.blackThreshold, false},
                       options.json || options.check, &labeller);
        return Loader::LoadOutcome(Loader::LoadEnding::Loaded);
    };
    receiver.row = [&](const std::uint8_t* pixels) {
        if (judged->Diagnosed()) {
            labeller.AddPixelRow(pixels, rule, Tessel::CountDiagnosis::NearBlackLimit,
                                 judged->nearBlackPixels);
        } else {
            labeller.AddPixelRow(pixels, rule);
        }
        judged->AddRow(pixels);
    };

    auto start = Clock::now();
    Loader::LoadOutcome outcome(Loader::LoadEnding::NotLoaded);
    Error::RunHandledAction(CountTexts::CaptionProcess,
                            [&] { outcome = Loader::PictureLoad::LoadRows(file, receiver); });
    if (outcome.ending == Loader::LoadEnding::NotStreamed && shown.empty()) {
        counted.reservation.reset();
        return readTwice ? Counting::ReadTwice : Counting::NotStreamed;
    }
    result.loadMs = MillisecondsSince(start);
    EndStage(run, "load");
    if (!outcome.IsLoaded() || !shown.empty()) {
        return Counting::Failed;
    }
    start = Clock::now();
    Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
        const std::uint32_t zones = labeller.FinishRows();
        if (zones > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            Fail(CountTexts::TooManyZones + Error::FromUtf8(std::to_string(zones)));
        }
        result.zones = static_cast<std::int32_t>(zones);
        for (std::uint32_t zone = 1; zone <= zones; ++zone) {
            judged->AddZone(labeller.GetZoneArea(zone));
        }
        judged->Finish(result);
        if (options.json || options.check) {
            result.diagnosis = Tessel::CountDiagnosis::Diagnose(judged->nearBlackPixels, labeller);
        }
    });
    result.width = width;
    result.height = height;
    result.countMs = MillisecondsSince(start);
    if (!shown.empty()) {
        return Counting::Failed;
    }
    return Counting::Done;
}

std::optional<CountResult> CountJob::RunStreamed(std::size_t index, const std::string& file,
                                                 const std::string& outputPath, CountRun& run) {
    const Tessel::BorderSetting setting{options.blackThreshold, options.automaticBorders};
    if (setting.automatic && !outputPath.empty()) {
        return std::nullopt;  // a second reading could not find the same borders
    }
    CountResult result;
    result.file = file;
    result.blackThreshold = options.blackThreshold;
    result.automaticBorders = options.automaticBorders;
    auto failed = [&] {
        result.failures = shown;
        return result;
    };
    const Tessel::BorderRule rule{options.blackThreshold};
    const bool diagnose = options.json || options.check;
    const bool adjacent = run.adjacency != nullptr;
    Tessel::CountDiagnosis diagnosis;
    std::vector<ZoneRecord> records;  // with --stats: every zone, in zone order
    std::optional<Tessel::RandomZoneColors> colours;
    // With a picture: what its second reading needs from this one.
    std::optional<StreamedMapWriter::FirstReading> picture;
    if (!outputPath.empty()) {
        std::optional<StreamedMapWriter::FileStamp> stamp = StreamedMapWriter::FileStamp::Of(file);
        if (!stamp) {
            return std::nullopt;  // the load says why
        }
        picture.emplace();
        picture->stamp = *stamp;
        picture->rule = rule;
        picture->colours.push_back(Graphics::Color{0, 0, 0, 255});
    }
    // The first border cell (row, column), once a row has one, and the zones
    // whose first cells come before it.
    std::optional<std::pair<std::int64_t, std::uint32_t>> firstBorder;
    std::uint32_t zonesBeforeBorder = 0;
    if (run.stats != nullptr || picture) {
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
        Graphics::Color colour;
        if (colours) {
            colour = colours->NextColor();
        }
        if (picture) {
            picture->colours.push_back(colour);
            if (!firstBorder ||
                std::pair<std::int64_t, std::uint32_t>(zone.firstY, zone.firstX) < *firstBorder) {
                ++zonesBeforeBorder;
            }
        }
        if (run.stats != nullptr) {
            ZoneRecord record;
            record.zone = static_cast<std::int32_t>(zone.number);
            record.firstX = zone.firstX;
            record.firstY = zone.firstY;
            record.area = zone.area;
            record.minX = zone.minX;
            record.minY = zone.firstY;
            record.maxX = zone.maxX;
            record.maxY = zone.maxY;
            record.color = colour;
            records.push_back(record);
        }
    };

    // An exact count with the diagnosis leaves its trial under the
    // near-black threshold to a second reading, made only when a threshold
    // may be suggested: the file as it is now, to find it unchanged then.
    std::optional<StreamedMapWriter::FileStamp> trialStamp;
    if (diagnose && setting.IsExact()) {
        trialStamp = StreamedMapWriter::FileStamp::Of(file);
    }
    std::optional<Tessel::StreamedLabeller> labeller;
    // With --adjacency: the zones' neighbours, gathered as the rows pass.
    std::optional<Tessel::StreamedAdjacency> neighbours;
    Tessel::ZoneAdjacency adjacency;
    // The verdict gathered as the rows pass.
    std::optional<RowsJudged> judged;
    // Under the automatic rule: the rows' borders, found some rows later,
    // and how many of them have gone to the labeller and the judge.
    std::optional<Tessel::DarkLineRows> darkLines;
    std::int32_t bordersPassed = 0;
    // Whether a row went on under the exact rule before the picture showed
    // which rule it is counted with.
    bool exactSoFar = false;
    const auto passBorders = [&] {
        const bool darkGrey = darkLines->GetDarkGreyPixels() != 0;
        if (exactSoFar && darkGrey) {
            throw RuleUndecided{};  // the automatic rule after all
        }
        for (; bordersPassed < darkLines->GetFinishedRows(); ++bordersPassed) {
            const std::uint8_t* border = darkLines->GetMaskRow(bordersPassed);
            // A row with pixels the rule may take as border, before any
            // dark grey pixel: the exact rule, which a picture without one
            // is counted with.
            if (!darkLines->IsPlainRow(bordersPassed) && !darkGrey) {
                border = darkLines->GetBlackRow(bordersPassed);
                exactSoFar = true;
            }
            labeller->AddStateRow(border);
            judged->AddBorderRow(border);
        }
    };
    std::optional<MemoryBudget::Reservation> reservation;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t row = 0;
    Loader::DecoderClient::RowReceiver receiver;
    receiver.begin = [&](std::uint32_t w, std::uint32_t h) {
        const std::uint64_t needed =
            std::uint64_t{w} *
            (StreamedBytesPerColumn + (adjacent ? Tessel::StreamedAdjacency::BytesPerColumn : 0) +
             (setting.automatic ? AutomaticBytesPerColumn : 0));
        if (needed > Loader::LoadLimits::EffectiveMemoryLimit()) {
            return RefusedAsTooLarge(w, h, needed);
        }
        width = w;
        height = h;
        reservation.emplace(run.budget, index, needed);
        // Zones are numbered only for what needs their numbers: the count
        // alone then holds two rows and the open zones, whatever the map.
        labeller.emplace(static_cast<std::int32_t>(w),
                         diagnose || colours || adjacent
                             ? Tessel::StreamedLabeller::ZoneSink(numbered)
                             : Tessel::StreamedLabeller::ZoneSink());
        if (picture || adjacent) {
            labeller->KeepBirthZones();
        }
        if (adjacent) {
            neighbours.emplace(static_cast<std::int32_t>(w));
            labeller->SetRowSink(
                [&neighbours](std::span<const Tessel::StreamedLabeller::BirthRun> runs) {
                    neighbours->AddRow(runs);
                });
        }
        judged.emplace(static_cast<std::int32_t>(w), setting, diagnose, nullptr,
                       trialStamp.has_value());
        if (setting.automatic && w != 0 && h != 0) {
            darkLines.emplace(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
        }
        labeller->SetAreaSink([&judged](std::uint64_t area) { judged->AddZone(area); });
        return Loader::LoadOutcome(Loader::LoadEnding::Loaded);
    };
    receiver.row = [&](const std::uint8_t* pixels) {
        if (row % Tessel::ZoneLabeller::RowsPerReport == 0) {
            Error::ReportWork(Error::WorkStage::Counting, row, height);
            Error::ThrowIfWorkCancelled();
        }
        if (picture && !firstBorder) {
            std::uint32_t x = 0;  // the column after the runs so far
            Tessel::FindPixelRuns(pixels, width, rule, [&](std::uint32_t start, std::uint32_t end) {
                if (!firstBorder && start > x) {
                    firstBorder.emplace(row, x);
                }
                x = end;
            });
            if (!firstBorder && x < width) {
                firstBorder.emplace(row, x);
            }
        }
        if (darkLines) {
            judged->AddRow(pixels);
            darkLines->AddPixelRow(pixels);
            passBorders();
        } else {
            // The labelling first: it counts the row's near-black pixels,
            // which the judge's trial looks at.
            if (diagnose) {
                labeller->AddPixelRow(pixels, rule, Tessel::CountDiagnosis::NearBlackLimit,
                                      judged->nearBlackPixels);
            } else {
                labeller->AddPixelRow(pixels, rule);
            }
            judged->AddRow(pixels);
        }
        ++row;
        // What grows with the zones, reserved as it grows: the labeller's
        // waiting zones and kept births, the colours, the records, the pairs.
        reservation->Cover(
            std::uint64_t{width} * RowsInFlightBytesPerColumn + labeller->GetPeakMemoryBytes() +
            (picture ? picture->colours.capacity() * sizeof(Graphics::Color) : 0) +
            records.capacity() * sizeof(ZoneRecord) + (neighbours ? neighbours->GetBytes() : 0));
    };

    auto start = Clock::now();
    Loader::LoadOutcome outcome(Loader::LoadEnding::NotLoaded);
    bool undecided = false;
    Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
        try {
            outcome = Loader::PictureLoad::LoadRows(file, receiver);
            if (outcome.IsLoaded() && darkLines) {
                darkLines->Finish();
                passBorders();
                judged->SetDarkPixels(darkLines->GetDarkGreyPixels());
            }
        } catch (const RuleUndecided&) {
            undecided = true;
        }
    });
    if ((undecided || outcome.ending == Loader::LoadEnding::NotStreamed) && shown.empty()) {
        return std::nullopt;
    }
    result.loadMs = MillisecondsSince(start);
    EndStage(run, "load");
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
        judged->Finish(result);
        diagnosis.nearBlackPixels = judged->nearBlackPixels;
    });
    if (shown.empty() && judged && judged->WantsTrialLater(result)) {
        // The boxes of a second reading that fails are not the count's: it
        // then suggests nothing.
        bool clean = false;
        Error::RunHandledAction(CountTexts::CaptionProcess, [&] {
            clean = SecondReadingIsClean(file, *trialStamp, width, height);
        });
        if (clean && shown.empty()) {
            result.suggestedThreshold = NearBlackTrial.threshold;
        }
        shown.clear();
    }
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
    EndStage(run, "count");

    // The zone of each birth: the adjacency's and the second reading's
    // numbers.
    std::optional<std::vector<std::uint32_t>> births;
    if (picture || adjacent) {
        Error::RunHandledAction(CountTexts::CaptionProcess,
                                [&] { births.emplace(labeller->TakeBirthZones()); });
        if (!births) {
            return failed();
        }
        labeller.reset();
    }
    if (adjacent &&
        !RunStage(run, "adjacency", result.adjacencyMs.emplace(), CountTexts::CaptionProcess, [&] {
            adjacency = neighbours->Finish(*births, static_cast<std::uint32_t>(result.zones));
            neighbours.reset();
        })) {
        return failed();
    }
    if (picture) {
        // The count is whole: the file is read again for the picture.
        picture->width = static_cast<std::int32_t>(width);
        picture->height = static_cast<std::int32_t>(height);
        if (firstBorder) {
            picture->zonesBeforeBorder = zonesBeforeBorder;
        }
        picture->birthZones = std::move(*births);
        result.output = outputPath;
        start = Clock::now();
        const bool written = StreamedMapWriter::Write(file, std::move(*picture), outputPath);
        result.writeMs = MillisecondsSince(start);
        if (!written || !shown.empty()) {
            return failed();
        }
        EndStage(run, "write");
    }

    if (run.stats != nullptr || adjacent) {
        const auto zones = static_cast<std::uint64_t>(result.zones);
        auto append = [&] {
            start = Clock::now();
            if (run.stats != nullptr) {
                AppendZoneStatistics(
                    run, file,
                    [&](const ZoneStatistics::Visitor& visit) {
                        for (const ZoneRecord& record : records) {
                            visit(record);
                        }
                        return static_cast<std::uint64_t>(records.size());
                    },
                    zones);
            }
            if (adjacent) {
                run.adjacency->Append(file, adjacency);
            }
            result.statsMs = MillisecondsSince(start);
        };
        AppendInOrder(run, index, append);
        if (!shown.empty()) {
            return failed();
        }
        EndStage(run, "stats");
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

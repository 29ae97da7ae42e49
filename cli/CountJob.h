// Orvo::Count::CountJob: the work for one file, the viewer's open command
// without a window and without the viewer's map.
//
// Run loads the picture as the viewer does, with the same checks and
// messages, but keeps the decoded pixels where the decoding process wrote
// them (the loader's PictureLoad::LoadMapped: no raster copy), labels its zones in place
// (ZoneLabeller: zones numbered by their first pixel in row-major order, the
// order in which the viewer's counter finds them), gives zone k the k-th
// colour of the program's colour sequence (or distinct colours), and then, as
// asked, diagnoses the count, writes the processed picture, the label image,
// and adds the zone statistics and the adjacency to the run's CSVs. The
// picture and the statistics are byte for byte those of the viewer's map with
// the same seed. Each stage is timed. Boxes shown meanwhile are kept for the
// file's result and not shown: the caller writes them, one line each, naming
// the file. A file counts as counted only when no box was shown for it.
//
// Streamed (when the file's format can be read a row at a time): the decoder
// hands the rows on one at a time. For the count, its checks, --stats and
// --adjacency the streamed labeller numbers the zones as they close, and the
// neighbours are gathered as the rows pass (StreamedAdjacency), so nothing
// the size of the picture is held; for the other outputs the rows go into the zone
// labeller's runs, which take the picture's place. Records, check lines, CSV
// rows and files are those of the whole-picture path. A file that cannot be
// streamed is decoded whole.
//
// Several jobs may run at once, one per thread; what they share is in
// CountRun.
//
// Contents:
//   CountRun   what the files of one run share (CSV files, memory budget, order)
//   CountJob   the work for one file, in stages
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/AdjacencyFile.h"
#include "cli/BridgesFile.h"
#include "cli/CountOptions.h"
#include "cli/CountResult.h"
#include "cli/MemoryBudget.h"
#include "cli/StatisticsFile.h"
#include "graphics/Color.h"
#include "memory/LargeBuffer.h"
#include "zones/GapBridges.h"
#include "zones/ZoneAdjacency.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Count {

// What the files of one run share. Each may be null (not asked for, or
// one file at a time).
struct CountRun {
    StatisticsFile* stats = nullptr;
    AdjacencyFile* adjacency = nullptr;
    BridgesFile* bridges = nullptr;
    MemoryBudget* budget = nullptr;
    // Calls append once every earlier file of the run is done, so the run's
    // CSVs get their rows in input order; null: at once.
    std::function<void(std::size_t index, const std::function<void()>& append)> inOrder;
    // Called on the job's thread as each stage of a file ends ("load",
    // "count", "adjacency", "colour", "labels", "polygons", "write", "stats"; a stage not
    // asked for is skipped), for measurements; null: nothing.
    std::function<void(const char* stage)> stageEnded;
};

class CountJob {
public:
    explicit CountJob(const CountOptions& options);

    // Counts file `index` of the run; outputPath empty writes no picture.
    CountResult Run(std::size_t index, const std::string& file, const std::string& outputPath,
                    CountRun& run);

    // The memory a file holds per pixel once loaded, as the options ask:
    // its pixels (4), the zone runs (up to about 4 on a map of 2 x 2 zones),
    // and, when they are needed, the label per pixel (4), the adjacency
    // with the colouring's lists (measured up to 25 on that map); the
    // automatic border rule holds only a window of rows.
    static std::uint64_t BytesPerPixel(const CountOptions& options);
    // What a streamed count holds per column of the picture: up to 16 rows
    // of pixels in flight (64), two rows of runs, the labels of the zones
    // open at once and those waiting for their numbers on a map of one-cell
    // zones (about 128).
    static constexpr std::uint64_t StreamedBytesPerColumn = 192;
    // Of which the rows in flight. What grows beyond that with the zones
    // (zones waiting for their numbers, the births and colours a second
    // reading needs, records, pairs) is added to the file's reservation as
    // it grows.
    static constexpr std::uint64_t RowsInFlightBytesPerColumn = 64;
    // And under the automatic border rule besides: its window of 16 rows of
    // brightness and 16 of marks, and four rows of its own (36).
    static constexpr std::uint64_t AutomaticBytesPerColumn = 36;
    // Above this many pixels, a processed picture that a streamed count can
    // make (random colours, no other output from the runs) is written from
    // a second reading of the file rather than from the zones' runs, which
    // on such maps hold hundreds of megabytes (bench/README.md).
    static constexpr std::uint64_t RunsPixelLimit = std::uint64_t{1} << 28;

private:
    // What a count leaves for the outputs: the zones' runs, the bridges
    // drawn (--close-gaps), and the file's memory reserved for what follows.
    // What a count leaves for the outputs and what they make on the way: the
    // zones' runs, the bridges drawn (--close-gaps), the file's memory
    // reserved; a label per pixel when an output needs one, the adjacency
    // exported (neighbours across lines one cell wide) and the colouring's
    // (the same after thick lines are narrowed, so that zones facing each
    // other across a line of a few cells get different colours too, as in
    // the viewer); zone k's colour at index k, the border's at 0.
    struct Counted {
        Tessel::ZoneLabeller labeller;
        std::vector<Tessel::GapBridge> bridges;
        std::optional<MemoryBudget::Reservation> reservation;
        std::optional<Memory::LargeBuffer> labels;
        Tessel::ZoneAdjacency adjacency;
        Tessel::ZoneAdjacency colouringAdjacency;
        std::vector<Graphics::Color> colours;
    };
    // ReadTwice: the picture is to be written from a second reading of the
    // file (StreamedMapWriter), its runs being too many to hold.
    enum class Counting { Done, Failed, NotStreamed, ReadTwice };
    // The count of the picture decoded whole, and judged on it.
    Counting CountWhole(std::size_t index, const std::string& file, CountRun& run,
                        CountResult& result, Counted& counted);
    // The same count from rows handed on one at a time into the labeller's
    // runs, judged as they pass, the picture never held whole (a rule that
    // looks at one pixel alone, no gaps closed); NotStreamed, having shown
    // nothing, when the file is not one to decode row by row; ReadTwice,
    // when `mayReadTwice` and the picture has more than RunsPixelLimit
    // pixels or its runs would not fit the memory.
    Counting CountRows(std::size_t index, const std::string& file, CountRun& run,
                       CountResult& result, Counted& counted, bool mayReadTwice);
    // The stages after the count, each under its caption with its time
    // (RunStage: false when a box was shown, the file then failing): the
    // labels per pixel and the adjacencies, the colours, the label image,
    // the outlines, the run's CSV rows.
    bool RunStage(CountRun& run, const char* stage, double& milliseconds,
                  const std::u16string& caption, const std::function<void()>& work);
    void MakeLabels(const CountRun& run, const CountResult& result, Counted& counted) const;
    void MakeColours(const std::string& file, const CountResult& result, Counted& counted) const;
    void WriteLabelImage(const CountResult& result, const Counted& counted) const;
    void WritePolygons(const CountResult& result, const Counted& counted) const;
    void AppendRecords(CountRun& run, std::size_t index, const std::string& file,
                       CountResult& result, const Counted& counted);
    // The streamed count of a file, and its processed picture when
    // outputPath is not empty (from a second reading); nothing, having shown
    // nothing, when the file is not one to stream.
    std::optional<CountResult> RunStreamed(std::size_t index, const std::string& file,
                                           const std::string& outputPath, CountRun& run);

    // Writes this file's rows into the run's CSVs, in input order when the
    // run asks for it, under the tool's caption: `append` writes them, and
    // the zones listed for --stats (zonesOf) must be the count's (zones).
    void AppendZoneStatistics(CountRun& run, const std::string& file,
                              const StatisticsFile::ZoneSource& zonesOf, std::uint64_t zones);
    void AppendInOrder(CountRun& run, std::size_t index, const std::function<void()>& append);

    const CountOptions& options;
    std::vector<std::string> shown;  // boxes of the file being counted
};

}  // namespace Orvo::Count

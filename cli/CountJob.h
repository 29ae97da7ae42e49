// Orvo::Count::CountJob: the work for one file, the viewer's open command
// without a window.
//
// Run loads the picture as the viewer does (an Image from the file's bytes,
// named "Harita Dosyası"), builds a Map on an in-memory surface, counts with a
// MapZoneCounter, and then, as asked, writes the processed picture and adds
// the zone statistics to the run's CSV. Each stage is timed. Boxes shown
// meanwhile are kept for the file's result and not shown: the caller writes
// them, one line each, naming the file. A file counts as counted only when no
// box was shown for it.
#pragma once

#include <string>
#include <vector>

#include "cli/CountOptions.h"
#include "cli/CountResult.h"
#include "cli/StatisticsFile.h"
#include "error/MessageBox.h"

namespace Orvo::Count {

class CountJob {
public:
    explicit CountJob(const CountOptions& options);
    ~CountJob();
    CountJob(const CountJob&) = delete;
    CountJob& operator=(const CountJob&) = delete;

    // Counts one file; outputPath empty writes no picture, stats null no
    // statistics.
    CountResult Run(const std::string& file, const std::string& outputPath, StatisticsFile* stats);

private:
    const CountOptions& options;
    Error::MessagePresenter previous;
    std::vector<std::string> shown;  // boxes of the file being counted
};

}  // namespace Orvo::Count

// Orvo::Count::CountJob: the work for one file, the viewer's open command
// without a window.
//
// Run loads the picture as the viewer does (an Image from the file name,
// named "Harita Dosyası"), builds a Map on an in-memory surface, counts with a
// MapZoneCounter, and then, as asked, writes the processed picture and the
// zone statistics. Each stage is timed. Boxes shown meanwhile go to the
// presenter that was installed before the job (standard error by default) and
// are also kept for the file's result; a file counts as counted only when no
// box was shown for it.
#pragma once

#include <string>

#include "cli/CountOptions.h"
#include "cli/CountResult.h"
#include "cli/ProcessedMapWriter.h"
#include "error/MessageBox.h"

namespace Orvo::Count {

class CountJob {
public:
    explicit CountJob(const CountOptions& options);
    ~CountJob();
    CountJob(const CountJob&) = delete;
    CountJob& operator=(const CountJob&) = delete;

    // Counts one file; outputPath empty writes no picture.
    CountResult Run(const std::string& file, const std::string& outputPath);

private:
    const CountOptions& options;
    ProcessedMapWriter writer;
    Error::MessagePresenter previous;
    std::string shown;  // boxes of the file being counted
};

}  // namespace Orvo::Count

// halvora-count: counts the zones of zone maps from the command line, with the
// viewer's core. Reads the options, expands "-" into the names read from
// standard input, checks that no output is an input or another output, then
// counts the files one by one.
//
// Records go to standard output as each file is done, failures to standard
// error, one line each. With --stats the records wait until the CSV is in
// place: a record is printed only when everything asked for that file was
// written.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/CountJob.h"
#include "cli/CountOptions.h"
#include "cli/CountTexts.h"
#include "cli/NameText.h"
#include "cli/OutputClash.h"
#include "cli/OutputNames.h"
#include "cli/ProgressLine.h"
#include "cli/StatisticsFile.h"
#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "map/MapMemory.h"

namespace {

using Orvo::Count::CountResult;

int UsageError(const std::string& reason) {
    std::fprintf(stderr, "halvora-count: %s\nTry 'halvora-count --help' for more information.\n",
                 reason.c_str());
    return 2;
}

void Print(const CountResult& result, bool json) {
    if (const std::string failures = result.FormatFailures(); !failures.empty()) {
        std::fwrite(failures.data(), 1, failures.size(), stderr);
        std::fflush(stderr);
    }
    if (std::string line = result.FormatLine(json); !line.empty()) {
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using Orvo::Count::CountOptions;
    CountOptions options;
    std::string error;
    switch (CountOptions::Parse(argc, argv, options, error)) {
        case CountOptions::Action::Help:
            std::fputs(CountOptions::HelpText().c_str(), stdout);
            return 0;
        case CountOptions::Action::Version:
            std::fputs("halvora-count " HALVORA_VERSION "\n", stdout);
            return 0;
        case CountOptions::Action::UsageError:
            return UsageError(error);
        case CountOptions::Action::Run:
            break;
    }
    options.ExpandStandardInput(std::cin);
    if (error = options.CheckInputs(); !error.empty()) {
        return UsageError(error);
    }

    // Every output of the run, known before anything is read or written.
    std::vector<Orvo::Count::PlannedOutput> planned;
    std::vector<std::string> outputs(options.files.size(), options.output);
    if (!options.outputDir.empty()) {
        Orvo::Count::OutputNames names(options.files, options.outputDir);
        for (std::size_t i = 0; i < options.files.size(); ++i) {
            outputs[i] = names.NameFor(options.files[i]);
        }
    }
    for (const std::string& output : outputs) {
        if (!output.empty()) {
            planned.push_back({options.outputDir.empty() ? "--output" : "--output-dir", output});
        }
    }
    if (!options.stats.empty()) {
        planned.push_back({"--stats", options.stats});
    }
    if (error = Orvo::Count::OutputClash::Find(options.files, planned); !error.empty()) {
        return UsageError(error);
    }
    if (!options.outputDir.empty()) {
        std::error_code made;
        std::filesystem::create_directories(options.outputDir, made);
        if (!std::filesystem::is_directory(options.outputDir)) {
            return UsageError("--output-dir " + Orvo::Count::NameText::Escaped(options.outputDir) +
                              " is not a folder");
        }
    }

    Orvo::Graphics::InitialiseImageLibrary();
    Orvo::Graphics::SetImageMemoryPerPixel(Orvo::Tessel::MapBytesPerPixel);
    if (options.maxMemoryMb) {
        Orvo::Graphics::SetImageMemoryLimit(*options.maxMemoryMb * 1024u * 1024u);
    }
    std::optional<Orvo::Count::StatisticsFile> stats;
    if (!options.stats.empty()) {
        stats.emplace(options.stats);
        stats->Open();  // a failure is reported with the files below
    }
    bool allCounted = true;
    std::vector<CountResult> waiting;  // with --stats, until the CSV is in place
    {
        Orvo::Count::CountJob job(options);
        Orvo::Count::ProgressLine progress(options.files.size());
        for (std::size_t i = 0; i < options.files.size(); ++i) {
            progress.Show(i, options.files[i]);
            CountResult result = job.Run(options.files[i], outputs[i], stats ? &*stats : nullptr);
            progress.Clear();
            if (stats) {
                waiting.push_back(std::move(result));
                continue;
            }
            allCounted = allCounted && result.counted;
            Print(result, options.json);
        }
    }
    if (stats) {
        const bool written = !stats->IsFailed() && stats->Commit();
        for (CountResult& result : waiting) {
            if (!written && result.counted) {
                result.counted = false;
                result.failures.push_back(
                    Orvo::Error::ToUtf8(Orvo::Count::CountTexts::CaptionTool) + ": " +
                    stats->FailureText());
            }
            allCounted = allCounted && result.counted;
            Print(result, options.json);
        }
    }
    Orvo::Graphics::DeinitialiseImageLibrary();
    return allCounted ? 0 : 1;
}

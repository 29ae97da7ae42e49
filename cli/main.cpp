// halvora-count: counts the zones of zone maps from the command line, with the
// viewer's core. Reads the options, expands "-" into the names read from
// standard input, checks that no output is an input or another output, then
// counts the files, several at once (-j), printing their records in input
// order.
//
// Records go to standard output as each file is done, failures to standard
// error, one line each. With --stats, --adjacency or --bridges the records wait until
// the CSVs are in place: a record is printed only when everything asked for
// that file was written.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/AdjacencyFile.h"
#include "cli/BatchRunner.h"
#include "cli/BoxCapture.h"
#include "cli/BridgesFile.h"
#include "cli/CountJob.h"
#include "cli/CountOptions.h"
#include "cli/CountTexts.h"
#include "cli/MemoryBudget.h"
#include "cli/NameText.h"
#include "cli/OutputClash.h"
#include "cli/OutputNames.h"
#include "cli/ProgressLine.h"
#include "cli/StatisticsFile.h"
#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "loader/LoadLimits.h"
#include "output/AtomicFile.h"

namespace {

// For the race test: before an output's last check and rename, says so in
// "<go>.waiting" and waits (at most 30 s) until the file named by
// HALVORA_TEST_PAUSE_BEFORE_COMMIT exists.
void PauseBeforeCommit(const std::string&) {
    const char* go = std::getenv("HALVORA_TEST_PAUSE_BEFORE_COMMIT");
    if (go == nullptr) {
        return;
    }
    std::ofstream(std::string(go) + ".waiting") << "waiting\n";
    for (int i = 0; i < 3000 && !std::filesystem::exists(go); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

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
    if (const std::string doubt = result.FormatDoubt();
        !doubt.empty() && !json && !result.diagnosis) {
        std::fwrite(doubt.data(), 1, doubt.size(), stderr);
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
    if (!options.adjacency.empty()) {
        planned.push_back({"--adjacency", options.adjacency});
    }
    if (!options.labels.empty()) {
        planned.push_back({"--labels", options.labels});
    }
    if (!options.bridges.empty()) {
        planned.push_back({"--bridges", options.bridges});
    }
    if (!options.polygons.empty()) {
        planned.push_back({"--polygons", options.polygons});
    }
    if (error = Orvo::Count::OutputClash::Find(options.files, planned); !error.empty()) {
        return UsageError(error);
    }
    // No output may replace an input, even one that becomes a link to an
    // input while the files are counted: every commit checks again.
    for (const std::string& input : options.files) {
        Orvo::Output::AtomicFile::ProtectInput(input);
    }
    if (std::getenv("HALVORA_TEST_PAUSE_BEFORE_COMMIT") != nullptr) {
        Orvo::Output::AtomicFile::SetBeforeCommitHook(&PauseBeforeCommit);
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
    // What a file holds per pixel beyond the loader's own bytes.
    Orvo::Graphics::SetImageMemoryPerPixel(Orvo::Count::CountJob::BytesPerPixel(options) -
                                           std::min(Orvo::Count::CountJob::BytesPerPixel(options),
                                                    Orvo::Loader::LoadLimits::LoaderBytesPerPixel));
    if (options.maxMemoryMb) {
        Orvo::Graphics::SetImageMemoryLimit(*options.maxMemoryMb * 1024u * 1024u);
    }
    std::optional<Orvo::Count::StatisticsFile> stats;
    if (!options.stats.empty()) {
        stats.emplace(options.stats);
        stats->Open();  // a failure is reported with the files below
    }
    std::optional<Orvo::Count::AdjacencyFile> adjacency;
    if (!options.adjacency.empty()) {
        adjacency.emplace(options.adjacency);
        adjacency->Open();
    }
    std::optional<Orvo::Count::BridgesFile> bridges;
    if (!options.bridges.empty()) {
        bridges.emplace(options.bridges);
        bridges->Open();
    }
    const bool csv = stats || adjacency || bridges;
    const unsigned int jobs =
        options.jobs != 0 ? options.jobs : Orvo::Count::BatchRunner::DefaultJobs();
    // The files counted at once share the memory one file may have.
    Orvo::Count::MemoryBudget budget(Orvo::Loader::LoadLimits::EffectiveMemoryLimit());
    Orvo::Count::CountRun run;
    run.stats = stats ? &*stats : nullptr;
    run.adjacency = adjacency ? &*adjacency : nullptr;
    run.bridges = bridges ? &*bridges : nullptr;
    run.budget = &budget;

    bool allCounted = true;
    std::vector<CountResult> waiting;  // with a CSV, until it is in place
    const Orvo::Error::MessagePresenter previous = Orvo::Count::BoxCapture::Install();
    {
        Orvo::Count::ProgressLine progress(options.files.size());
        Orvo::Count::BatchRunner::Run(
            options, outputs, jobs, run,
            [&](std::size_t index) { progress.Show(index, options.files[index]); },
            [&](std::size_t, CountResult&& result) {
                progress.Clear();
                if (csv) {
                    waiting.push_back(std::move(result));
                    return;
                }
                allCounted = allCounted && result.counted;
                Print(result, options.json);
            });
        progress.Clear();
    }
    Orvo::Count::BoxCapture::Uninstall(previous);
    if (csv) {
        // Each CSV is committed; a file is counted only if every CSV is in place.
        std::vector<std::string> lost;
        if (stats && (stats->IsFailed() || !stats->Commit())) {
            lost.push_back(stats->FailureText());
        }
        if (adjacency && (adjacency->IsFailed() || !adjacency->Commit())) {
            lost.push_back(adjacency->FailureText());
        }
        if (bridges && (bridges->IsFailed() || !bridges->Commit())) {
            lost.push_back(bridges->FailureText());
        }
        for (CountResult& result : waiting) {
            if (!lost.empty() && result.counted) {
                result.counted = false;
                for (const std::string& text : lost) {
                    result.failures.push_back(
                        Orvo::Error::ToUtf8(Orvo::Count::CountTexts::CaptionTool) + ": " + text);
                }
            }
            allCounted = allCounted && result.counted;
            Print(result, options.json);
        }
    }
    Orvo::Graphics::DeinitialiseImageLibrary();
    return allCounted ? 0 : 1;
}

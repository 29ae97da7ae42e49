// halvora-count: counts the zones of zone maps from the command line, with the
// viewer's core. Reads the options, expands "-" into the names read from
// standard input, checks the outputs, then counts the files one by one.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "cli/CountJob.h"
#include "cli/CountOptions.h"
#include "cli/OutputNames.h"
#include "graphics/Image.h"

namespace {

int UsageError(const std::string& reason) {
    std::fprintf(stderr, "halvora-count: %s\nTry 'halvora-count --help' for more information.\n",
                 reason.c_str());
    return 2;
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
        case CountOptions::Action::UsageError:
            return UsageError(error);
        case CountOptions::Action::Run:
            break;
    }
    options.ExpandStandardInput(std::cin);
    if (error = options.CheckInputs(); !error.empty()) {
        return UsageError(error);
    }
    if (!options.output.empty() &&
        Orvo::Count::OutputNames::IsSameFile(options.output, options.files.front())) {
        return UsageError("--output would overwrite the input " + options.files.front());
    }
    std::optional<Orvo::Count::OutputNames> names;
    if (!options.outputDir.empty()) {
        std::error_code made;
        std::filesystem::create_directories(options.outputDir, made);
        if (!std::filesystem::is_directory(options.outputDir)) {
            return UsageError("--output-dir " + options.outputDir + " is not a folder");
        }
        names.emplace(options.files, options.outputDir);
    }

    Orvo::Graphics::InitialiseImageLibrary();
    if (options.maxMemoryMb) {
        Orvo::Graphics::SetImageMemoryLimit(*options.maxMemoryMb * 1024u * 1024u);
    }
    bool allCounted = true;
    {
        Orvo::Count::CountJob job(options);
        for (const std::string& file : options.files) {
            std::string output = names ? names->NameFor(file) : options.output;
            Orvo::Count::CountResult result = job.Run(file, output);
            allCounted = allCounted && result.counted;
            if (std::string line = result.FormatLine(options.json); !line.empty()) {
                line += '\n';
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fflush(stdout);
            }
        }
    }
    Orvo::Graphics::DeinitialiseImageLibrary();
    return allCounted ? 0 : 1;
}

// count_stages: one file through halvora-count's own job (cli/CountJob), in a
// fresh process, with the time and the fresh memory of each stage.
//
//   count_stages [halvora-count options] MAP
//
// The options are halvora-count's (--colours distinct, --adjacency FILE,
// --labels FILE, --output FILE, --stats FILE, --black-threshold N, ...). For
// each stage the job reports, the program prints its wall milliseconds and
// the fresh memory it took, in bytes per pixel: the rise of the process's
// peak resident set during the stage (the peak is reset at each stage's
// start through /proc/self/clear_refs) above the resident set at its start.
// The decoding process's own peak (the largest child waited for) is printed
// apart. Figures in README.md.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/BoxCapture.h"
#include "cli/CountJob.h"
#include "cli/CountOptions.h"
#include "graphics/Image.h"

namespace {

// VmRSS and VmHWM of this process, in bytes.
void ReadResident(std::uint64_t& resident, std::uint64_t& peak) {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::uint64_t kib = 0;
    resident = peak = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kib) {
            resident = kib * 1024;
        } else if (key == "VmHWM:" && status >> kib) {
            peak = kib * 1024;
        }
    }
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv) {
    using Orvo::Count::CountOptions;
    CountOptions options;
    std::string error;
    if (CountOptions::Parse(argc, argv, options, error) != CountOptions::Action::Run ||
        options.files.size() != 1) {
        std::fprintf(stderr, "usage: count_stages [halvora-count options] MAP\n%s\n",
                     error.c_str());
        return 2;
    }
    Orvo::Graphics::InitialiseImageLibrary();
    const auto previous = Orvo::Count::BoxCapture::Install();

    struct Stage {
        std::string name;
        double ms;
        std::uint64_t fresh;
    };
    std::vector<Stage> stages;
    using Clock = std::chrono::steady_clock;
    std::uint64_t startResident = 0;
    std::uint64_t ignored = 0;
    auto begin = [&] {
        ResetPeak();
        ReadResident(startResident, ignored);
    };
    Clock::time_point stageStart;
    Orvo::Count::CountRun run;
    std::optional<Orvo::Count::StatisticsFile> stats;
    std::optional<Orvo::Count::AdjacencyFile> adjacency;
    if (!options.stats.empty()) {
        stats.emplace(options.stats);
        stats->Open();
        run.stats = &*stats;
    }
    if (!options.adjacency.empty()) {
        adjacency.emplace(options.adjacency);
        adjacency->Open();
        run.adjacency = &*adjacency;
    }
    run.stageEnded = [&](const char* name) {
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - stageStart).count();
        std::uint64_t resident = 0;
        std::uint64_t peak = 0;
        ReadResident(resident, peak);
        stages.push_back({name, ms, peak > startResident ? peak - startResident : 0});
        begin();
        stageStart = Clock::now();
    };
    Orvo::Count::CountJob job(options);
    begin();
    stageStart = Clock::now();
    const Orvo::Count::CountResult result = job.Run(0, options.files[0], options.output, run);
    Orvo::Count::BoxCapture::Uninstall(previous);
    if ((stats && !stats->Commit()) || (adjacency && !adjacency->Commit())) {
        std::fprintf(stderr, "count_stages: a CSV could not be written\n");
        return 1;
    }
    if (!result.counted) {
        for (const std::string& failure : result.failures) {
            std::fprintf(stderr, "count_stages: %s\n", failure.c_str());
        }
        return 1;
    }
    const double pixels = double(result.width) * double(result.height);
    struct rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%s: %d x %d, %d zones\n", options.files[0].c_str(), result.width, result.height,
                result.zones);
    std::printf("decoding process peak: %.2f bytes/px\n",
                double(children.ru_maxrss) * 1024.0 / pixels);
    std::printf("| stage | ms | fresh bytes/px |\n|---|---:|---:|\n");
    for (const Stage& stage : stages) {
        std::printf("| %s | %.1f | %.2f |\n", stage.name.c_str(), stage.ms,
                    double(stage.fresh) / pixels);
    }
    Orvo::Graphics::DeinitialiseImageLibrary();
    return 0;
}

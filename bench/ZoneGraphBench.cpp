// The zone graph on the race maps: the adjacency from the labels, the
// distinct colouring from the adjacency, and the count's diagnosis from
// pixels and labels. Labels come from the tests' plain reference labelling,
// made once per map before timing.
//
//   zone_graph_bench [Google Benchmark options]   repeated calls in one process
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ZoneMapGenerator.h"
#include "tests/support/ReferenceLabeller.h"
#include "zones/CountDiagnosis.h"
#include "zones/DistinctColouring.h"
#include "zones/ZoneAdjacency.h"

namespace {

using HalvoraBench::MapRecipe;
using HalvoraBench::ZoneMap;
using HalvoraBench::ZoneMapGenerator;
using Orvo::Tessel::CountDiagnosis;
using Orvo::Tessel::DistinctColouring;
using Orvo::Tessel::ZoneAdjacency;

// Each name is both the suffix of a benchmark's name and the key under which CachedMap keeps the
// labelled map, so names must stay unique: two recipes sharing one would both be measured on
// whichever map was made first.
constexpr MapRecipe Maps[] = {
    {"voronoi-50-4k", "voronoi", 3840, 2160, 50},
    {"voronoi-20000-4k", "voronoi", 3840, 2160, 20000},
    {"grid-4k", "grid", 3840, 2160, 0},
    {"serpentine-4k", "serpentine", 3840, 2160, 0},
    {"voronoi-50-8000", "voronoi", 8000, 8000, 50},
};

struct Labelled {
    // The pixels stay beside the labels because Diagnosis reads both; Adjacency and Colouring need
    // only the labels and the zone count.
    ZoneMap map;
    std::vector<std::uint32_t> labels;
    std::uint32_t zones = 0;
};

// One labelled map per recipe, made on first use.
const Labelled& CachedMap(const MapRecipe& recipe) {
    // Static, so a map outlives the call that made it: Google Benchmark may call a benchmark
    // function several times while it settles the iteration count, and the later calls reuse the
    // map, as do the other benchmarks of that recipe.
    static std::map<std::string, std::unique_ptr<Labelled>> maps;
    auto& slot = maps[recipe.name];
    if (!slot) {
        slot = std::make_unique<Labelled>();
        ZoneMapGenerator generator;
        slot->map = generator.Make(recipe.kind, recipe.width, recipe.height, recipe.count);
        slot->labels = HalvoraTest::LabelPixels(slot->map.pixels.data(), recipe.width,
                                                recipe.height, {}, slot->zones);
    }
    return *slot;
}

void SetPerPixel(benchmark::State& state, const MapRecipe& recipe) {
    // The inverted rate is time / (pixels x iterations). A 3840 x 2160 map has 8,294,400 pixels,
    // so an iteration of 8.2944 ms shows as 1 ns per pixel.
    state.counters["per_pixel"] = benchmark::Counter(
        static_cast<double>(recipe.width) * recipe.height,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Adjacency(benchmark::State& state, const MapRecipe& recipe) {
    // Fetched before the loop, which keeps generating and labelling the map out of the measured
    // time.
    const Labelled& labelled = CachedMap(recipe);
    std::size_t pairs = 0;
    for (auto _ : state) {
        // Constructed anew in each iteration, so the figure covers building the adjacency and
        // destroying it again.
        ZoneAdjacency adjacency(labelled.labels.data(), recipe.width, recipe.height,
                                labelled.zones);
        pairs = adjacency.GetPairs().size();
        benchmark::DoNotOptimize(adjacency.GetPairs().data());
    }
    SetPerPixel(state, recipe);
    state.counters["zones"] = labelled.zones;
    state.counters["pairs"] = static_cast<double>(pairs);
}

void Colouring(benchmark::State& state, const MapRecipe& recipe) {
    const Labelled& labelled = CachedMap(recipe);
    // Built once outside the loop: only the colouring that reads its pairs is timed.
    const ZoneAdjacency adjacency(labelled.labels.data(), recipe.width, recipe.height,
                                  labelled.zones);
    std::uint32_t colours = 0;
    for (auto _ : state) {
        const std::vector<std::uint32_t> indices =
            DistinctColouring::ColourIndices(adjacency.GetPairs(), adjacency.GetZoneCount());
        // Restarted in each iteration; indices count from 0, so a highest index of 4 gives 5
        // colours, and an empty result gives 0. This scan runs inside the timed loop and adds one
        // pass over the indices to the figure.
        colours = 0;
        for (std::uint32_t index : indices) {
            colours = std::max(colours, index + 1);
        }
        benchmark::DoNotOptimize(indices.data());
    }
    // No per-pixel counter here, as the timed work goes over pairs and zones, not pixels.
    state.counters["zones"] = labelled.zones;
    state.counters["colours"] = colours;
}

void Diagnosis(benchmark::State& state, const MapRecipe& recipe) {
    const Labelled& labelled = CachedMap(recipe);
    for (auto _ : state) {
        const CountDiagnosis diagnosis =
            CountDiagnosis::Diagnose(labelled.map.pixels.data(), labelled.labels.data(),
                                     recipe.width, recipe.height, labelled.zones, {});
        // Using a field of the result keeps the optimiser from discarding the diagnosis as unused.
        benchmark::DoNotOptimize(diagnosis.largestZoneCells);
    }
    SetPerPixel(state, recipe);
}

}  // namespace

int main(int argc, char** argv) {
    // The lambdas keep a reference to the recipe and run only after this loop has ended; that
    // holds because the reference is to an element of the static Maps array, not to a loop copy.
    for (const MapRecipe& recipe : Maps) {
        benchmark::RegisterBenchmark(
            (std::string("Adjacency/") + recipe.name).c_str(),
            [&recipe](benchmark::State& state) { Adjacency(state, recipe); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("Colouring/") + recipe.name).c_str(),
            [&recipe](benchmark::State& state) { Colouring(state, recipe); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("Diagnosis/") + recipe.name).c_str(),
            [&recipe](benchmark::State& state) { Diagnosis(state, recipe); })
            ->Unit(benchmark::kMillisecond);
    }
    // Must come before the run, since it parses the command-line options, such as a filter, that
    // decide which registered benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The zone list's work without the window: the zones' boxes from the
// labeller's runs, the filter and the radix sort by cells, on the grid map
// of 8000 x 8000 pixels (7.1 million zones) and on a 4K Voronoi map. The
// map is labelled once before timing; every iteration makes its arrays
// anew, as the list does (the first iteration pays the kernel's huge pages).
//
//   zone_list_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench/ZoneMapGenerator.h"
#include "zones/ZoneBoxes.h"
#include "zones/ZoneLabeller.h"
#include "zones/ZoneOrder.h"

namespace {

using HalvoraBench::MapRecipe;

constexpr MapRecipe Maps[] = {
    {"grid-8000", "grid", 8000, 8000, 0},
    {"voronoi-20000-4k", "voronoi", 3840, 2160, 20000},
};

// One labelling per recipe, made on first use.
const Orvo::Tessel::ZoneLabeller& Labelled(const MapRecipe& recipe) {
    static std::map<std::string, std::unique_ptr<Orvo::Tessel::ZoneLabeller>> labellers;
    auto& slot = labellers[recipe.name];
    if (!slot) {
        HalvoraBench::ZoneMapGenerator generator;
        const HalvoraBench::ZoneMap map =
            generator.Make(recipe.kind, recipe.width, recipe.height, recipe.count);
        slot = std::make_unique<Orvo::Tessel::ZoneLabeller>();
        slot->LabelPixels(map.pixels.data(), map.width, map.height,
                          static_cast<std::size_t>(map.width) * 4);
    }
    return *slot;
}

void SetPerZone(benchmark::State& state, std::uint32_t zones) {
    state.counters["zones"] = zones;
    state.counters["per_zone"] = benchmark::Counter(
        zones, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ZoneBoxes(benchmark::State& state, const MapRecipe& recipe) {
    const Orvo::Tessel::ZoneLabeller& labels = Labelled(recipe);
    for (auto _ : state) {
        Orvo::Tessel::ZoneBoxes boxes;
        boxes.Build(labels);
        benchmark::DoNotOptimize(boxes.GetMaxY(boxes.GetZoneCount()));
    }
    SetPerZone(state, labels.GetZoneCount());
}

void BM_FilterAndSortByCells(benchmark::State& state, const MapRecipe& recipe) {
    const Orvo::Tessel::ZoneLabeller& labels = Labelled(recipe);
    for (auto _ : state) {
        auto order = Orvo::Tessel::ZoneOrder::Filter(labels.GetZoneCount(),
                                                     [](std::uint32_t) { return true; });
        Orvo::Tessel::ZoneOrder::SortByKey(
            order, [&](std::uint32_t zone) { return labels.GetZoneArea(zone); }, true);
        benchmark::DoNotOptimize(order.data());
    }
    SetPerZone(state, labels.GetZoneCount());
}

const bool registered = [] {
    for (const MapRecipe& recipe : Maps) {
        benchmark::RegisterBenchmark((std::string("ZoneBoxes/") + recipe.name).c_str(),
                                     BM_ZoneBoxes, recipe)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("FilterAndSortByCells/") + recipe.name).c_str(),
                                     BM_FilterAndSortByCells, recipe)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();

// Zone maps: building the map from an in-memory image and counting its zones,
// labelling the image's pixels alone, and rendering a counted map into a
// 1280 x 720 surface.
//
// With OpenCV installed (scripts/install-deps --bench) the program also times
// OpenCV's labelling of the same pixels.
//
// Two ways to run it:
//   zone_bench [Google Benchmark options]   warm figures: repeated calls in one
//                                           process, ns per pixel as counters
//   zone_bench --cold NAME                  one call in this fresh process: ns per
//                                           pixel, peak memory beyond the image in
//                                           bytes per pixel, the fill stack's peak
// NAME is one of the maps below (voronoi-50-4k, ..., render-4k).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef HALVORA_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "bench/ZoneMapGenerator.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapZoneCounter.h"
#include "map/MemorySurface.h"
#include "zones/ZoneLabeller.h"

namespace {

using HalvoraBench::MapRecipe;
using HalvoraBench::ZoneMap;
using HalvoraBench::ZoneMapGenerator;
using Orvo::Graphics::Image;
using Orvo::Tessel::Map;
using Orvo::Tessel::MapZoneCounter;
using Orvo::Tessel::MemorySurface;
using Orvo::Tessel::ZoneLabeller;

constexpr MapRecipe Maps[] = {
    {"voronoi-50-4k", "voronoi", 3840, 2160, 50},
    {"voronoi-20000-4k", "voronoi", 3840, 2160, 20000},
    {"grid-4k", "grid", 3840, 2160, 0},
    {"serpentine-4k", "serpentine", 3840, 2160, 0},
    {"polylines-60-4k", "polylines", 3840, 2160, 60},
    {"voronoi-50-8000", "voronoi", 8000, 8000, 50},
};
// The map the rendering is measured on.
constexpr MapRecipe RenderMap = {"render-4k", "voronoi", 3840, 2160, 50};

std::unique_ptr<Image> MakeImage(const MapRecipe& recipe) {
    ZoneMapGenerator generator;
    ZoneMap map = generator.Make(recipe.kind, recipe.width, recipe.height, recipe.count);
    return std::make_unique<Image>(u"Harita Dosyası", map.pixels.data(), map.width, map.height);
}

// One image per map, made on first use (the 8000 x 8000 one takes seconds).
Image& CachedImage(const MapRecipe& recipe) {
    static std::map<std::string, std::unique_ptr<Image>> images;
    auto& slot = images[recipe.name];
    if (!slot) {
        slot = MakeImage(recipe);
    }
    return *slot;
}

double Pixels(const MapRecipe& recipe) {
    return static_cast<double>(recipe.width) * static_cast<double>(recipe.height);
}

void SetPerPixel(benchmark::State& state, double pixels) {
    // Seconds per pixel: shown with the "n" prefix, i.e. ns per pixel.
    state.counters["per_pixel"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BuildAndCount(benchmark::State& state, const MapRecipe& recipe) {
    Image& image = CachedImage(recipe);
    std::int32_t zones = 0;
    std::size_t stackPeak = 0;
    std::size_t labelBytes = 0;
    for (auto _ : state) {
        Map map(&image, nullptr);
        MapZoneCounter counter(&map);
        zones = counter.CountZones();
        stackPeak = map.GetFillStackPeakBytes();
        labelBytes = map.GetZoneLabelBytes();
        benchmark::DoNotOptimize(zones);
    }
    SetPerPixel(state, Pixels(recipe));
    state.counters["zones"] = zones;
    state.counters["stack_bytes"] = static_cast<double>(stackPeak);
    state.counters["label_bytes_per_px"] = static_cast<double>(labelBytes) / Pixels(recipe);
}

#ifdef HALVORA_BENCH_OPENCV
// The peer: OpenCV's connectedComponents (4-connected, 32-bit labels, one
// thread) on the same pixels. It labels an 8-bit mask, so the mask of the
// non-black pixels is made first; `withMask` times that step too, otherwise
// only the labelling is timed. The labels' matrix is kept between calls.
void OpenCvLabel(benchmark::State& state, const MapRecipe& recipe, bool withMask) {
    Image& image = CachedImage(recipe);
    cv::setNumThreads(1);
    const cv::Mat pixels(image.GetHeight(), image.GetWidth(), CV_8UC4,
                         const_cast<std::uint8_t*>(image.GetBits()));
    cv::Mat mask;
    cv::Mat labels;
    auto makeMask = [&] {
        cv::inRange(pixels, cv::Scalar(0, 0, 0, 0), cv::Scalar(0, 0, 0, 255), mask);
        cv::bitwise_not(mask, mask);
    };
    makeMask();
    int zones = 0;
    for (auto _ : state) {
        if (withMask) {
            makeMask();
        }
        zones = cv::connectedComponents(mask, labels, 4, CV_32S) - 1;
        benchmark::DoNotOptimize(labels.data);
    }
    SetPerPixel(state, Pixels(recipe));
    state.counters["zones"] = zones;
}
#endif

void Build(benchmark::State& state, const MapRecipe& recipe) {
    Image& image = CachedImage(recipe);
    for (auto _ : state) {
        Map map(&image, nullptr);
        benchmark::DoNotOptimize(map.GetCells());
    }
    SetPerPixel(state, Pixels(recipe));
}

// The labeller alone on the image's pixels, its result's memory kept from
// one call to the next; with `write`, the labels of every pixel are also
// written out (4 bytes per pixel, into a buffer kept between calls).
void Label(benchmark::State& state, const MapRecipe& recipe, bool write) {
    Image& image = CachedImage(recipe);
    ZoneLabeller labeller;
    std::vector<std::uint32_t> labels(write ? static_cast<std::size_t>(Pixels(recipe)) : 0);
    std::uint32_t zones = 0;
    for (auto _ : state) {
        zones = labeller.LabelPixels(image.GetBits(), image.GetWidth(), image.GetHeight(),
                                     static_cast<std::size_t>(image.GetWidth()) * 4);
        if (write) {
            labeller.WriteLabels(labels.data(), static_cast<std::size_t>(image.GetWidth()));
            benchmark::DoNotOptimize(labels.data());
        }
        benchmark::DoNotOptimize(zones);
    }
    SetPerPixel(state, Pixels(recipe));
    state.counters["zones"] = zones;
    state.counters["result_bytes_per_px"] =
        static_cast<double>(labeller.GetMemoryBytes()) / Pixels(recipe);
}

void Render(benchmark::State& state, const MapRecipe& recipe) {
    Image& image = CachedImage(recipe);
    MemorySurface view;
    Map map(&image, &view);
    MapZoneCounter(&map).CountZones();
    for (auto _ : state) {
        map.Render();
    }
    SetPerPixel(state, Pixels(recipe));
}

// The resident set now and its peak, in bytes, from /proc/self/status.
void ReadMemory(std::size_t& resident, std::size_t& peak) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::size_t kib = 0;
        if (key == "VmRSS:" && status >> kib) {
            resident = kib * 1024;
        } else if (key == "VmHWM:" && status >> kib) {
            peak = kib * 1024;
        }
        status.ignore(1 << 20, '\n');
    }
}

// Processor time of this thread, user and system (page faults included).
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// System (kernel) time of this thread: page faults and the zeroing of pages.
double SystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
}

// Resets the peak resident set to the current one (Linux 4.0 and later).
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

int RunCold(const std::string& name) {
    const bool render = name == RenderMap.name;
    const MapRecipe* recipe = render ? &RenderMap : nullptr;
    for (const MapRecipe& candidate : Maps) {
        if (name == candidate.name) {
            recipe = &candidate;
        }
    }
    if (recipe == nullptr) {
        std::fprintf(stderr, "unknown map %s\n", name.c_str());
        return 2;
    }
    std::unique_ptr<Image> image = MakeImage(*recipe);
    MemorySurface view;
    std::unique_ptr<Map> map;
    if (render) {
        map = std::make_unique<Map>(image.get(), &view);
        MapZoneCounter(map.get()).CountZones();
    }
    std::size_t before = 0;
    std::size_t peak = 0;
    ResetPeak();
    ReadMemory(before, peak);

    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    const double systemStart = SystemSeconds();
    std::int32_t zones = 0;
    if (render) {
        map->Render();
    } else {
        map = std::make_unique<Map>(image.get(), &view);
        zones = MapZoneCounter(map.get()).CountZones();
    }
    const auto end = std::chrono::steady_clock::now();
    const double cpuNanoseconds = (ThreadSeconds() - cpuStart) * 1e9;
    const double systemNanoseconds = (SystemSeconds() - systemStart) * 1e9;

    std::size_t after = 0;
    ReadMemory(after, peak);
    const double pixels = Pixels(*recipe);
    const double nanoseconds = std::chrono::duration<double, std::nano>(end - start).count();
    std::printf(
        "%-18s cold %s: %6.2f ns/pixel processor time (of it %5.2f in the kernel; "
        "%6.2f wall), %6.1f ms, zones %d, peak beyond the %s %.2f bytes/pixel (zone "
        "labels kept %.2f), fill stack peak %zu entries (%zu bytes)\n",
        recipe->name, render ? "render" : "build+count", cpuNanoseconds / pixels,
        systemNanoseconds / pixels, nanoseconds / pixels, cpuNanoseconds / 1e6, zones,
        render ? "counted map" : "image", static_cast<double>(peak - before) / pixels,
        static_cast<double>(map->GetZoneLabelBytes()) / pixels, map->GetFillStackPeakEntries(),
        map->GetFillStackPeakBytes());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--cold") == 0) {
        return RunCold(argv[2]);
    }
    for (const MapRecipe& recipe : Maps) {
        benchmark::RegisterBenchmark(
            (std::string("BuildAndCount/") + recipe.name).c_str(),
            [&recipe](benchmark::State& state) { BuildAndCount(state, recipe); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    for (const MapRecipe& recipe : Maps) {
        for (bool write : {false, true}) {
            benchmark::RegisterBenchmark(
                (std::string(write ? "LabelAndWrite/" : "Label/") + recipe.name).c_str(),
                [&recipe, write](benchmark::State& state) { Label(state, recipe, write); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        }
    }
#ifdef HALVORA_BENCH_OPENCV
    for (const MapRecipe& recipe : Maps) {
        for (bool withMask : {false, true}) {
            benchmark::RegisterBenchmark(
                (std::string(withMask ? "OpenCvMaskAndLabel/" : "OpenCvLabel/") + recipe.name)
                    .c_str(),
                [&recipe, withMask](benchmark::State& state) {
                    OpenCvLabel(state, recipe, withMask);
                })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        }
    }
#endif
    benchmark::RegisterBenchmark((std::string("Build/") + Maps[0].name).c_str(),
                                 [](benchmark::State& state) { Build(state, Maps[0]); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("Render/") + RenderMap.name).c_str(),
                                 [](benchmark::State& state) { Render(state, RenderMap); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

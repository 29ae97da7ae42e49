// Writing a processed zone map as PNG: the checked writer (output/PngWriter)
// with several row filters and compression levels, against the image
// library's save as halvora-count used it before (its fastest level, a
// palette picture for at most 256 colours, 24-bit RGB otherwise, every row
// filter tried). "fast" is the default: unfiltered RGB through the fast
// deflater; the others are zlib at the level named.
//
// The maps are the race's shapes made by ZoneMapGenerator, counted by the
// core with a fixed colour seed, so the pixels are the colours a user's
// processed map has. Each benchmark writes the whole file (wall time, the
// kernel's share included) into a folder given by HALVORA_BENCH_DIR (default
// the system's temporary folder) and reports ns per pixel and the file's
// size in bytes.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ZoneMapGenerator.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapZoneCounter.h"
#include "map/RandomZoneColors.h"
#include "output/PngWriter.h"

namespace {

using HalvoraBench::MapRecipe;
using HalvoraBench::ZoneMapGenerator;
using Orvo::Output::PngRowFilter;
using Orvo::Output::PngSettings;
using Orvo::Output::PngWriter;

constexpr MapRecipe Maps[] = {
    {"voronoi50-720p", "voronoi", 1280, 720, 50},
    {"voronoi20k-720p", "voronoi", 1280, 720, 20000},
    {"grid3-720p", "grid", 1280, 720, 0},
    {"serpentine-720p", "serpentine", 1280, 720, 0},
    {"voronoi50-4k", "voronoi", 3840, 2160, 50},
    {"voronoi20k-4k", "voronoi", 3840, 2160, 20000},
    {"grid3-4k", "grid", 3840, 2160, 0},
    {"serpentine-4k", "serpentine", 3840, 2160, 0},
    {"voronoi20k-8000", "voronoi", 8000, 8000, 20000},
};

// A processed map: RGB rows, top first.
struct Processed {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

const Processed& ProcessedMap(const MapRecipe& recipe) {
    static std::map<std::string, Processed> made;
    Processed& processed = made[recipe.name];
    if (!processed.rgb.empty()) {
        return processed;
    }
    ZoneMapGenerator generator;
    HalvoraBench::ZoneMap zoneMap =
        generator.Make(recipe.kind, recipe.width, recipe.height, recipe.count);
    Orvo::Graphics::Image image(u"Harita Dosyası", zoneMap.pixels.data(), zoneMap.width,
                                zoneMap.height);
    zoneMap.pixels = {};
    Orvo::Tessel::Map map(&image, nullptr);
    Orvo::Tessel::MapZoneCounter counter(&map);
    // The colours of --seed 7.
    Orvo::Tessel::RandomZoneColors colors(7);
    counter.SetColorSource(&colors);
    counter.CountZones();
    processed.width = recipe.width;
    processed.height = recipe.height;
    const std::size_t pixels = std::size_t(recipe.width) * std::size_t(recipe.height);
    processed.rgb.resize(pixels * 3);
    const Orvo::Tessel::MapCell* cells = map.GetCells();
    for (std::size_t i = 0; i < pixels; ++i) {
        processed.rgb[i * 3] = cells[i].color.red;
        processed.rgb[i * 3 + 1] = cells[i].color.green;
        processed.rgb[i * 3 + 2] = cells[i].color.blue;
    }
    return processed;
}

std::string OutputPath(const std::string& name) {
    const char* folder = std::getenv("HALVORA_BENCH_DIR");
    return (std::filesystem::path(folder != nullptr ? folder
                                                    : std::filesystem::temp_directory_path()) /
            ("halvora-png-bench-" + name + ".png"))
        .string();
}

double FileBytes(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? double(status.st_size) : -1;
}

void Report(benchmark::State& state, const Processed& map, const std::string& path) {
    state.counters["ns_per_px"] = benchmark::Counter(
        double(map.width) * map.height,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = FileBytes(path);
    std::remove(path.c_str());
}

void Checked(benchmark::State& state, const MapRecipe& recipe, PngSettings settings,
             const std::string& label) {
    const Processed& map = ProcessedMap(recipe);
    const std::string path = OutputPath(label);
    const std::size_t stride = std::size_t(map.width) * 3;
    const PngWriter::RgbRowSource rows = [&](std::int32_t y, std::uint8_t* rgb) {
        std::memcpy(rgb, map.rgb.data() + std::size_t(y) * stride, stride);
    };
    for (auto _ : state) {
        Orvo::Output::WriteFailure failure;
        if (PngWriter::WriteFile(path, map.width, map.height, rows, failure, settings) !=
            PngWriter::Outcome::Written) {
            state.SkipWithError(("write failed: " + failure.Reason()).c_str());
            return;
        }
    }
    Report(state, map, path);
}

// The save as it was: rows into a bitmap (bottom row first), a palette when
// the colours fit, FreeImage_Save with its fastest level.
void Library(benchmark::State& state, const MapRecipe& recipe) {
    const Processed& map = ProcessedMap(recipe);
    const std::string path = OutputPath(std::string("library-") + recipe.name);
    const std::size_t pixels = std::size_t(map.width) * std::size_t(map.height);
    for (auto _ : state) {
        // The palette (a map, with the last colour kept aside as the old
        // writer kept it: zone maps repeat a colour along a row).
        std::map<std::uint32_t, BYTE> palette;
        bool indexed = true;
        std::uint32_t lastKey = 0xFFFFFFFF;
        for (std::size_t i = 0; i < pixels && indexed; ++i) {
            const std::uint8_t* p = &map.rgb[i * 3];
            const std::uint32_t key = (std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
            if (key == lastKey) {
                continue;
            }
            lastKey = key;
            if (palette.size() < 256 || palette.count(key) != 0) {
                palette.emplace(key, BYTE(palette.size()));
            } else {
                indexed = false;
            }
        }
        BYTE lastIndex = 0;
        lastKey = 0xFFFFFFFF;
        FIBITMAP* bitmap = FreeImage_Allocate(map.width, map.height, indexed ? 8 : 24);
        for (std::int32_t y = 0; y < map.height; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, map.height - 1 - y);
            const std::uint8_t* p = map.rgb.data() + std::size_t(y) * map.width * 3;
            for (std::int32_t x = 0; x < map.width; ++x, p += 3) {
                if (indexed) {
                    const std::uint32_t key = (std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
                    if (key != lastKey) {
                        lastKey = key;
                        lastIndex = palette[key];
                    }
                    line[x] = lastIndex;
                } else {
                    line[FI_RGBA_RED] = p[0];
                    line[FI_RGBA_GREEN] = p[1];
                    line[FI_RGBA_BLUE] = p[2];
                    line += 3;
                }
            }
        }
        if (indexed) {
            RGBQUAD* entries = FreeImage_GetPalette(bitmap);
            for (const auto& [key, index] : palette) {
                entries[index].rgbRed = BYTE(key >> 16);
                entries[index].rgbGreen = BYTE(key >> 8);
                entries[index].rgbBlue = BYTE(key);
            }
        }
        const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_Z_BEST_SPEED);
        FreeImage_Unload(bitmap);
        if (!saved) {
            state.SkipWithError("save failed");
            return;
        }
    }
    Report(state, map, path);
}

struct Candidate {
    const char* name;
    PngSettings settings;
};

constexpr Candidate Candidates[] = {
    {"fast", {PngRowFilter::None, 1, false, true, true}},
    {"none-1", {PngRowFilter::None, 1, false, true, false}},
    {"none-1-rle", {PngRowFilter::None, 1, true, true, false}},
    {"none-2", {PngRowFilter::None, 2, false, true, false}},
    {"none-3", {PngRowFilter::None, 3, false, true, false}},
    {"none-6", {PngRowFilter::None, 6, false, true, false}},
    {"sub-1", {PngRowFilter::Sub, 1, false, true, false}},
    {"sub-1-rle", {PngRowFilter::Sub, 1, true, true, false}},
    {"up-1", {PngRowFilter::Up, 1, false, true, false}},
    {"all-1", {PngRowFilter::All, 1, false, true, false}},
};

}  // namespace

int main(int argc, char** argv) {
    FreeImage_Initialise(FALSE);
    for (const MapRecipe& recipe : Maps) {
        benchmark::RegisterBenchmark((std::string("library/") + recipe.name).c_str(), &Library,
                                     recipe)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        for (const Candidate& candidate : Candidates) {
            const std::string label = std::string(candidate.name) + "/" + recipe.name;
            benchmark::RegisterBenchmark(("checked-" + label).c_str(), &Checked, recipe,
                                         candidate.settings,
                                         std::string(candidate.name) + "-" + recipe.name)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeImage_DeInitialise();
    return 0;
}

// The viewer's redraw of a zoomed-in view on the 8000 x 8000 map of 20,000
// zones: DrawZoomedCells at the scale of each zoom step from the fitted view
// (0.09 pixels per cell) towards 32 pixels per cell, around the view's
// centre. One iteration is one redraw of the 1280 x 720 view, as after a
// wheel notch or a pan. The map is built and counted once, as the viewer
// does before it can be zoomed. Also the first switch of that map to
// neighbour-distinct colours. Figures in README.md.
#include <benchmark/benchmark.h>

#include <QImage>
#include <memory>

#include "app/DisplayedZoneColours.h"
#include "app/ViewZoom.h"
#include "app/ZoomedCells.h"
#include "bench/ZoneMapGenerator.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/RandomZoneColors.h"

namespace {

constexpr std::int32_t Side = 8000;

// The counted map and its picture, made on first use.
Orvo::Graphics::Image* picture = nullptr;
Orvo::Tessel::Map& CountedMap() {
    static std::unique_ptr<Orvo::Graphics::Image> image;
    static std::unique_ptr<Orvo::Tessel::Map> map;
    if (!map) {
        HalvoraBench::ZoneMapGenerator generator;
        const HalvoraBench::ZoneMap zones = generator.Voronoi(Side, Side, 20000);
        image = std::make_unique<Orvo::Graphics::Image>(u"bench", zones.pixels.data(), Side, Side);
        map = std::make_unique<Orvo::Tessel::Map>(image.get(), nullptr);
        Orvo::Tessel::RandomZoneColors colours(1u);
        colours.Begin();
        map->PaintZones(colours);
        picture = image.get();
    }
    return *map;
}

void ZoomRedraw(benchmark::State& state) {
    const Orvo::Tessel::Map& map = CountedMap();
    ViewZoom zoom;
    zoom.SetMapSize(Side, Side);
    zoom.ZoomAround(640.5, 360.5, static_cast<double>(state.range(0)));
    QImage frame(1280, 720, QImage::Format_RGB32);
    for (auto _ : state) {
        DrawZoomedCells(map.GetCells(), zoom, frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["px/cell"] = zoom.GetScale();
}

// The first switch to neighbour-distinct colours on the window's thread:
// labels written out, thick lines narrowed, adjacency, colouring, the zones
// repainted, and the rendering made again (without a view to draw into).
void DistinctColoursOn(benchmark::State& state) {
    Orvo::Tessel::Map& map = CountedMap();
    for (auto _ : state) {
        state.PauseTiming();
        DisplayedZoneColours colours;
        colours.Capture(map, false);
        state.ResumeTiming();
        colours.Apply(map, true);
        map.Render();
        state.PauseTiming();
        colours.Apply(map, false);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(DistinctColoursOn)->Unit(benchmark::kMillisecond)->Iterations(3);

// Steps 1 to 27: 0.11 to 32 pixels per cell (the limit from step 27 on).
BENCHMARK(ZoomRedraw)
    ->DenseRange(1, 5, 1)
    ->Arg(8)
    ->Arg(12)
    ->Arg(16)
    ->Arg(20)
    ->Arg(24)
    ->Arg(27)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

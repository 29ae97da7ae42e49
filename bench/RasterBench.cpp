// The raster's whole-picture edits on a 3840 x 2160 picture: scaling to the
// 1280 x 720 view, the two flips and a width change. Each figure is given per
// pixel of the source picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "graphics/GraphicsElement.h"

namespace {

using Orvo::Graphics::FillPixel;
using Orvo::Graphics::GraphicsElement;

constexpr std::int32_t SourceWidth = 3840;
constexpr std::int32_t SourceHeight = 2160;
constexpr double SourcePixels = double{SourceWidth} * SourceHeight;

// A picture with a different value in every pixel (a gradient with noise),
// so no edit can take a short cut on repeated values.
std::vector<std::uint8_t> MakePicture() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(SourcePixels) * 4);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<std::uint8_t>(i / 4);
        bytes[i + 1] = static_cast<std::uint8_t>(i / (4 * SourceWidth));
        bytes[i + 2] = static_cast<std::uint8_t>(state >> 24);
        bytes[i + 3] = 0xFF;
    }
    return bytes;
}

// Seconds of CPU time per source pixel, printed with an SI prefix: "s/px=210p"
// is 0.21 ns per pixel.
void SetPerPixelCounter(benchmark::State& state) {
    state.counters["s/px"] =
        benchmark::Counter(SourcePixels * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Scale 3840 x 2160 to 1280 x 720, as the map drawing does. The picture is
// restored outside the timing before each call.
void BM_ScaleToView(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = MakePicture();
    GraphicsElement original(u"Kaynak", pixels.data(), SourceWidth, SourceHeight);
    GraphicsElement picture(u"Kaynak");
    for (auto _ : state) {
        state.PauseTiming();
        picture = original;
        state.ResumeTiming();
        if (!picture.Scale(1280, 720)) {
            state.SkipWithError("Scale failed");
        }
        benchmark::DoNotOptimize(picture.GetBits());
    }
    SetPerPixelCounter(state);
}
BENCHMARK(BM_ScaleToView)->Unit(benchmark::kMillisecond);

// The two mirrors; each call leaves a picture of the same size, so they run
// back to back on one element.
void BM_FlipVertical(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = MakePicture();
    GraphicsElement picture(u"Kaynak", pixels.data(), SourceWidth, SourceHeight);
    for (auto _ : state) {
        if (!picture.FlipVertical()) {
            state.SkipWithError("FlipVertical failed");
        }
        benchmark::DoNotOptimize(picture.GetBits());
    }
    SetPerPixelCounter(state);
}
BENCHMARK(BM_FlipVertical)->Unit(benchmark::kMillisecond);

void BM_FlipHorizontal(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = MakePicture();
    GraphicsElement picture(u"Kaynak", pixels.data(), SourceWidth, SourceHeight);
    for (auto _ : state) {
        if (!picture.FlipHorizontal()) {
            state.SkipWithError("FlipHorizontal failed");
        }
        benchmark::DoNotOptimize(picture.GetBits());
    }
    SetPerPixelCounter(state);
}
BENCHMARK(BM_FlipHorizontal)->Unit(benchmark::kMillisecond);

// SetWidth on 3840 x 2160, alternately padding to 3904 (with a fill pixel)
// and cropping back to 3840.
void BM_SetWidth(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = MakePicture();
    GraphicsElement picture(u"Kaynak", pixels.data(), SourceWidth, SourceHeight);
    const FillPixel fill{{1, 2, 3, 4}};
    bool wider = true;
    for (auto _ : state) {
        if (!picture.SetWidth(wider ? SourceWidth + 64 : SourceWidth, fill, false)) {
            state.SkipWithError("SetWidth failed");
        }
        wider = !wider;
        benchmark::DoNotOptimize(picture.GetBits());
    }
    SetPerPixelCounter(state);
}
BENCHMARK(BM_SetWidth)->Unit(benchmark::kMillisecond);

// Reading every pixel one call at a time, as the map does when it builds its
// cells and when it draws the scaled picture.
void BM_GetPixelEveryPixel(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = MakePicture();
    const GraphicsElement picture(u"Kaynak", pixels.data(), SourceWidth, SourceHeight);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        Orvo::Graphics::Color color;
        for (std::int32_t y = 0; y < SourceHeight; ++y) {
            for (std::int32_t x = 0; x < SourceWidth; ++x) {
                picture.GetPixel(x, y, color);
                sum += color.red + color.blue;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    SetPerPixelCounter(state);
}
BENCHMARK(BM_GetPixelEveryPixel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

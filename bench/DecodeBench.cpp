// Decoding in a separate process: what a load costs through halvora-decode
// against the same library calls made in this process.
//
//   BM_LoadThroughDecoder/N  an Image built from an N x N picture file: open,
//                            posix_spawn of the decoder, its start (dynamic
//                            linking, limits, filter), decoding, the pixel
//                            transfer through the memory file, SetBits' copy
//   BM_LoadInProcess/N       the same file, the same library calls (load, flip,
//                            conversion to 32 bits) and one copy of the pixels,
//                            in this process, as a load did before the decoder
//
// The difference is the price of the separate process. N = 1 shows the fixed
// cost (spawn and protocol); the larger sizes show what the transfer adds per
// pixel. The pictures are uncompressed 24-bit BMPs, so the decoding itself is
// cheap and the overhead is visible.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "error/MessageBox.h"
#include "error/TextConversion.h"
#include "graphics/Image.h"

namespace {

namespace fs = std::filesystem;

// A folder of test pictures, made once.
const fs::path& PictureFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "halvora-decode-bench-XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    return folder;
}

// A 24-bit BMP of size x size with a little pattern, written once.
fs::path Picture(int size) {
    const fs::path path = PictureFolder() / ("square-" + std::to_string(size) + ".bmp");
    if (!fs::exists(path)) {
        FIBITMAP* bitmap = FreeImage_Allocate(size, size, 24);
        for (int y = 0; y < size; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, y);
            for (int x = 0; x < size * 3; ++x) {
                line[x] = static_cast<BYTE>((x * 7 + y * 13) & 0xFF);
            }
        }
        FreeImage_Save(FIF_BMP, bitmap, path.c_str(), 0);
        FreeImage_Unload(bitmap);
    }
    return path;
}

void BM_LoadThroughDecoder(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::u16string file = Orvo::Error::FromUtf8(Picture(size).string());
    for (auto _ : state) {
        Orvo::Graphics::Image image(file, u"Harita Dosyası");
        if (image.GetWidth() != size) {
            state.SkipWithError("the picture did not load");
            break;
        }
        benchmark::DoNotOptimize(image.GetBits());
    }
    state.counters["pixels"] = static_cast<double>(size) * size;
    state.SetBytesProcessed(state.iterations() * std::int64_t{size} * size * 4);
}

void BM_LoadInProcess(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::string file = Picture(size).string();
    std::vector<std::uint8_t> raster;
    for (auto _ : state) {
        FIBITMAP* bitmap =
            FreeImage_Load(FreeImage_GetFIFFromFilename(file.c_str()), file.c_str(), 0);
        FreeImage_FlipVertical(bitmap);
        FIBITMAP* copy = FreeImage_ConvertTo32Bits(bitmap);
        raster.assign(FreeImage_GetBits(copy),
                      FreeImage_GetBits(copy) + std::size_t{4} * size * size);
        FreeImage_Unload(copy);
        FreeImage_Unload(bitmap);
        benchmark::DoNotOptimize(raster.data());
    }
    state.counters["pixels"] = static_cast<double>(size) * size;
    state.SetBytesProcessed(state.iterations() * std::int64_t{size} * size * 4);
}

BENCHMARK(BM_LoadThroughDecoder)
    ->Arg(1)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInProcess)->Arg(1)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A failed load would show its box on standard error; the benchmark says so itself.
    Orvo::Error::SetMessagePresenter(
        [](const std::u16string& text, const std::u16string&, unsigned int) {
            std::fprintf(stderr, "%s\n", Orvo::Error::ToUtf8(text).c_str());
            return 1;
        });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(PictureFolder(), ignored);
    return 0;
}

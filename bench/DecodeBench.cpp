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
//
//   BM_DecodeFormat/F        a whole load of a 2048 x 2048 picture of noise (the
//                            hardest content for every codec) in format F, in
//                            nanoseconds per pixel: the figures behind the
//                            decoder's per-pixel deadline allowance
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

// The formats of BM_DecodeFormat: extension, library format, flags, and the
// picture's type (24-bit colour, 8-bit palette, floating-point colour).
struct FormatRecipe {
    const char* extension;
    FREE_IMAGE_FORMAT format;
    int flags;
    int kind;  // 24, 8, 96
};

const FormatRecipe Recipes[] = {
    {"png", FIF_PNG, 0, 24},
    {"bmp", FIF_BMP, 0, 24},
    {"tif", FIF_TIFF, TIFF_LZW, 24},
    {"jpg", FIF_JPEG, JPEG_QUALITYSUPERB, 24},
    {"progressive.jpg", FIF_JPEG, JPEG_PROGRESSIVE | JPEG_QUALITYSUPERB, 24},
    {"gif", FIF_GIF, 0, 8},
    {"lossy.webp", FIF_WEBP, 0, 24},
    {"lossless.webp", FIF_WEBP, WEBP_LOSSLESS, 24},
    {"xpm", FIF_XPM, 0, 8},
    {"pfm", FIF_PFM, 0, 96},
    {"exr", FIF_EXR, 0, 96},
    {"hdr", FIF_HDR, 0, 96},
    {"psd", FIF_PSD, 0, 24},
    {"tga", FIF_TARGA, TARGA_SAVE_RLE, 24},
    {"ppm", FIF_PPMRAW, PNM_SAVE_RAW, 24},
};

constexpr int FormatSize = 2048;

fs::path FormatPicture(const FormatRecipe& recipe) {
    const fs::path path = PictureFolder() / (std::string("noise.") + recipe.extension);
    if (!fs::exists(path)) {
        FIBITMAP* bitmap = FreeImage_Allocate(FormatSize, FormatSize, 24);
        std::uint32_t seed = 12345;
        for (int y = 0; y < FormatSize; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, y);
            for (int x = 0; x < FormatSize * 3; ++x) {
                seed = seed * 1664525u + 1013904223u;
                line[x] = static_cast<BYTE>(seed >> 24);
            }
        }
        FIBITMAP* saved = bitmap;
        if (recipe.kind == 8) {
            saved = FreeImage_ColorQuantize(bitmap, FIQ_WUQUANT);
        } else if (recipe.kind == 96) {
            saved = FreeImage_ConvertToRGBF(bitmap);
        }
        FreeImage_Save(recipe.format, saved, path.c_str(), recipe.flags);
        if (saved != bitmap) {
            FreeImage_Unload(saved);
        }
        FreeImage_Unload(bitmap);
    }
    return path;
}

void BM_DecodeFormat(benchmark::State& state) {
    const FormatRecipe& recipe = Recipes[state.range(0)];
    const std::u16string file = Orvo::Error::FromUtf8(FormatPicture(recipe).string());
    state.SetLabel(recipe.extension);
    for (auto _ : state) {
        Orvo::Graphics::Image image(file, u"Harita Dosyası");
        if (image.GetWidth() != FormatSize) {
            state.SkipWithError("the picture did not load");
            break;
        }
        benchmark::DoNotOptimize(image.GetBits());
    }
    const double pixels = double{FormatSize} * FormatSize;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DecodeFormat)
    ->DenseRange(0, static_cast<int>(std::size(Recipes)) - 1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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

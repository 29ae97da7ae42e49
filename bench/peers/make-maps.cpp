// make-maps: writes the zone map files of the peer race, each as PNG and BMP
// (24-bit RGB, black borders on white), from the deterministic generator.
//
//   make-maps OUTDIR [--large]
//
// Without --large: the four shapes at 3840 x 2160. With --large also the same
// four at 8000 x 8000. File names say shape and size, for example
// voronoi50-3840x2160.png. A file that already exists is kept (the generator
// is deterministic), so a second run costs nothing.
#include <FreeImage.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ZoneMapGenerator.h"

namespace {

struct Shape {
    const char* name;
    const char* kind;
    std::int32_t count;
};

constexpr Shape Shapes[] = {
    {"voronoi50", "voronoi", 50},
    {"voronoi20k", "voronoi", 20000},
    {"grid3", "grid", 0},
    {"serpentine", "serpentine", 0},
};

// The map as a 24-bit bitmap (the library keeps the bottom row first).
FIBITMAP* ToBitmap(const HalvoraBench::ZoneMap& map) {
    FIBITMAP* bitmap = FreeImage_Allocate(map.width, map.height, 24);
    if (bitmap == nullptr) {
        return nullptr;
    }
    for (std::int32_t y = 0; y < map.height; ++y) {
        const std::uint8_t* source = map.pixels.data() + std::size_t(y) * map.width * 4;
        BYTE* line = FreeImage_GetScanLine(bitmap, map.height - 1 - y);
        for (std::int32_t x = 0; x < map.width; ++x) {
            line[FI_RGBA_BLUE] = source[0];
            line[FI_RGBA_GREEN] = source[1];
            line[FI_RGBA_RED] = source[2];
            source += 4;
            line += 3;
        }
    }
    return bitmap;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: make-maps OUTDIR [--large]\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    bool large = argc > 2 && std::strcmp(argv[2], "--large") == 0;
    std::filesystem::create_directories(folder);

    std::vector<std::pair<std::int32_t, std::int32_t>> sizes = {{3840, 2160}};
    if (large) {
        sizes.emplace_back(8000, 8000);
    }
    FreeImage_Initialise(FALSE);
    int status = 0;
    for (auto [width, height] : sizes) {
        for (const Shape& shape : Shapes) {
            std::string stem = std::string(shape.name) + "-" + std::to_string(width) + "x" +
                               std::to_string(height);
            std::filesystem::path png = folder / (stem + ".png");
            std::filesystem::path bmp = folder / (stem + ".bmp");
            if (std::filesystem::exists(png) && std::filesystem::exists(bmp)) {
                continue;
            }
            HalvoraBench::ZoneMapGenerator generator;
            HalvoraBench::ZoneMap map = generator.Make(shape.kind, width, height, shape.count);
            FIBITMAP* bitmap = ToBitmap(map);
            bool saved = bitmap != nullptr &&
                         FreeImage_Save(FIF_PNG, bitmap, png.c_str(), PNG_DEFAULT) &&
                         FreeImage_Save(FIF_BMP, bitmap, bmp.c_str(), BMP_DEFAULT);
            FreeImage_Unload(bitmap);
            if (!saved) {
                std::fprintf(stderr, "make-maps: cannot write %s\n", stem.c_str());
                status = 1;
                continue;
            }
            std::printf("%s\t%s\n", stem.c_str(), map.description.c_str());
        }
    }
    FreeImage_DeInitialise();
    return status;
}

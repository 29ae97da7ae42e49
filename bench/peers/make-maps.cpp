// make-maps: writes the zone map files of the peer race, each as PNG and BMP
// (24-bit RGB, black borders on white), from the deterministic generator.
//
//   make-maps OUTDIR [--large] [--batch N]
//
// Without --large: the four shapes at 1280 x 720 and 3840 x 2160. With
// --large also the same four at 8000 x 8000. File names say shape and size,
// for example voronoi50-3840x2160.png. With --batch N, only N different
// 1280 x 720 Voronoi maps of 200 to 2,000 seeds as PNG, batch-000.png,
// batch-001.png, ..., for timing many files at once. A file that already
// exists is kept (the generator is deterministic), so a second run costs
// nothing. With --tiled, only the 1.49-gigapixel map of the streamed count:
// the 3840 x 2160 Voronoi map of 20,000 seeds tiled 10 across and 18 down
// with a black line one pixel wide between tiles (38,409 x 38,897 pixels),
// written row by row as PNG, never held whole; its zone count is 180 times
// the tile's, printed with the name. --tiled-bmp: the same map as a 24-bit
// BMP (4.5 GB). --tiled-tiff: the tile 10 across and 19 down (38,409 x
// 41,058, 1.58 gigapixels) as a TIFF of 256 x 256 tiles, deflated.
#include <FreeImage.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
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

// Writes N Voronoi maps of 1280 x 720, each of its own seed.
int MakeBatch(const std::filesystem::path& folder, int count) {
    int status = 0;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "batch-%03d.png", i);
        const std::filesystem::path png = folder / name;
        if (std::filesystem::exists(png)) {
            continue;
        }
        HalvoraBench::ZoneMapGenerator generator(1000u + static_cast<std::uint64_t>(i));
        HalvoraBench::ZoneMap map = generator.Voronoi(1280, 720, 200 + (i * 181) % 1800);
        FIBITMAP* bitmap = ToBitmap(map);
        if (bitmap == nullptr || !FreeImage_Save(FIF_PNG, bitmap, png.c_str(), PNG_DEFAULT)) {
            std::fprintf(stderr, "make-maps: cannot write %s\n", name);
            status = 1;
        }
        FreeImage_Unload(bitmap);
    }
    return status;
}

constexpr int Across = 10;
constexpr int Down = 18;

// Row y of the tiled map, 24 bits a pixel in the file's order (bgr: blue first).
void TiledRow(const HalvoraBench::ZoneMap& tile, std::int32_t y, bool bgr, std::uint8_t* row,
              std::size_t bytes) {
    std::fill(row, row + bytes, 0);
    const std::int32_t inTile = y % (tile.height + 1);
    if (inTile == tile.height) {
        return;
    }
    const std::uint8_t* source = tile.pixels.data() + std::size_t(inTile) * tile.width * 4;
    for (int t = 0; t < Across; ++t) {
        std::uint8_t* target = row + std::size_t(t) * (tile.width + 1) * 3;
        for (std::int32_t x = 0; x < tile.width; ++x) {
            target[3 * x] = source[4 * x + (bgr ? 0 : 2)];
            target[3 * x + 1] = source[4 * x + 1];
            target[3 * x + 2] = source[4 * x + (bgr ? 2 : 0)];
        }
    }
}

// The tile of every tiled map, and a tiled map's size and file name when
// the tile is repeated `down` times.
struct Tiled {
    HalvoraBench::ZoneMap tile;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string name;
};

Tiled MakeTile(int down, const char* extension) {
    HalvoraBench::ZoneMapGenerator generator;
    Tiled tiled;
    tiled.tile = generator.Make("voronoi", 3840, 2160, 20000);
    tiled.width = Across * tiled.tile.width + Across - 1;
    tiled.height = down * tiled.tile.height + down - 1;
    tiled.name = "voronoi20k-tiled-" + std::to_string(tiled.width) + "x" +
                 std::to_string(tiled.height) + "." + extension;
    return tiled;
}

// The tiled map as a 24-bit BMP (4.5 GB), rows bottom first, written a row
// at a time.
int MakeTiledBmp(const std::filesystem::path& folder) {
    const Tiled tiled = MakeTile(Down, "bmp");
    const std::filesystem::path path = folder / tiled.name;
    if (!std::filesystem::exists(path)) {
        const std::size_t rowBytes = (std::size_t(tiled.width) * 3 + 3) / 4 * 4;
        const std::uint64_t fileBytes = 54 + std::uint64_t(rowBytes) * std::uint64_t(tiled.height);
        std::uint8_t header[54] = {'B', 'M'};
        auto put = [&header](int at, std::uint32_t value) {
            for (int i = 0; i < 4; ++i) {
                header[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        };
        put(2, fileBytes > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(fileBytes));
        put(10, 54);
        put(14, 40);
        put(18, static_cast<std::uint32_t>(tiled.width));
        put(22, static_cast<std::uint32_t>(tiled.height));
        header[26] = 1;
        header[28] = 24;
        FILE* file = std::fopen(path.c_str(), "wb");
        bool written = file != nullptr && std::fwrite(header, 1, 54, file) == 54;
        std::vector<std::uint8_t> row(rowBytes);
        for (std::int32_t y = tiled.height - 1; written && y >= 0; --y) {
            TiledRow(tiled.tile, y, true, row.data(), row.size());
            written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
        }
        if (file == nullptr || std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "make-maps: cannot write %s\n", tiled.name.c_str());
            return 1;
        }
    }
    std::printf("%s\t%s, tiled %d x %d\n", tiled.name.c_str(), tiled.tile.description.c_str(),
                Across, Down);
    return 0;
}

// The tile 10 across and 19 down as a tiled TIFF (RGB, 256 x 256 tiles,
// deflate level 1), written a band of tiles at a time.
int MakeTiledTiff(const std::filesystem::path& folder) {
    constexpr int TiffDown = 19;
    constexpr std::uint32_t Side = 256;
    const Tiled tiled = MakeTile(TiffDown, "tif");
    const std::filesystem::path path = folder / tiled.name;
    if (!std::filesystem::exists(path)) {
        const std::filesystem::path partial = folder / (tiled.name + ".partial");
        TIFF* tiff = TIFFOpen(partial.c_str(), "w");
        if (tiff == nullptr) {
            std::fprintf(stderr, "make-maps: cannot write %s\n", tiled.name.c_str());
            return 1;
        }
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(tiled.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(tiled.height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, Side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, Side);
        const std::size_t across = (std::size_t(tiled.width) + Side - 1) / Side;
        const std::size_t bandRow = across * Side * 3;
        std::vector<std::uint8_t> band(bandRow * Side);
        std::vector<std::uint8_t> piece(std::size_t(Side) * Side * 3);
        bool written = true;
        for (std::int32_t top = 0; written && top < tiled.height; top += Side) {
            std::fill(band.begin(), band.end(), 0);
            for (std::uint32_t y = 0; y < Side && top + std::int32_t(y) < tiled.height; ++y) {
                TiledRow(tiled.tile, top + std::int32_t(y), false, band.data() + bandRow * y,
                         std::size_t(tiled.width) * 3);
            }
            for (std::size_t t = 0; written && t < across; ++t) {
                for (std::uint32_t y = 0; y < Side; ++y) {
                    std::memcpy(piece.data() + std::size_t(y) * Side * 3,
                                band.data() + bandRow * y + t * Side * 3, std::size_t(Side) * 3);
                }
                written = TIFFWriteTile(tiff, piece.data(), static_cast<std::uint32_t>(t * Side),
                                        static_cast<std::uint32_t>(top), 0, 0) >= 0;
            }
        }
        written = written && TIFFWriteDirectory(tiff) == 1;
        TIFFClose(tiff);
        if (!written) {
            std::fprintf(stderr, "make-maps: cannot write %s\n", tiled.name.c_str());
            return 1;
        }
        std::filesystem::rename(partial, path);
    }
    std::printf("%s\t%s, tiled %d x %d\n", tiled.name.c_str(), tiled.tile.description.c_str(),
                Across, TiffDown);
    return 0;
}

// The tiled map as a PNG written a row at a time (RGB, zlib level 1).
int MakeTiled(const std::filesystem::path& folder) {
    const Tiled tiled = MakeTile(Down, "png");
    const std::filesystem::path path = folder / tiled.name;
    if (std::filesystem::exists(path)) {
        std::printf("%s\t%s, tiled %d x %d\n", tiled.name.c_str(), tiled.tile.description.c_str(),
                    Across, Down);
        return 0;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make-maps: cannot write %s\n", tiled.name.c_str());
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        std::fprintf(stderr, "make-maps: cannot write %s\n", tiled.name.c_str());
        std::fclose(file);
        return 1;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(tiled.width),
                 static_cast<png_uint_32>(tiled.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(std::size_t(tiled.width) * 3);
    for (std::int32_t y = 0; y < tiled.height; ++y) {
        TiledRow(tiled.tile, y, false, row.data(), row.size());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "make-maps: cannot write %s\n", tiled.name.c_str());
        return 1;
    }
    std::printf("%s\t%s, tiled %d x %d\n", tiled.name.c_str(), tiled.tile.description.c_str(),
                Across, Down);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr,
                     "usage: make-maps OUTDIR [--large] [--batch N] [--tiled] [--tiled-bmp] "
                     "[--tiled-tiff]\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    bool large = false;
    bool tiled = false;
    bool tiledBmp = false;
    bool tiledTiff = false;
    int batch = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--large") == 0) {
            large = true;
        } else if (std::strcmp(argv[i], "--tiled") == 0) {
            tiled = true;
        } else if (std::strcmp(argv[i], "--tiled-bmp") == 0) {
            tiledBmp = true;
        } else if (std::strcmp(argv[i], "--tiled-tiff") == 0) {
            tiledTiff = true;
        } else if (std::strcmp(argv[i], "--batch") == 0 && i + 1 < argc) {
            batch = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: make-maps OUTDIR [--large] [--batch N] [--tiled] [--tiled-bmp] "
                         "[--tiled-tiff]\n");
            return 2;
        }
    }
    std::filesystem::create_directories(folder);
    if (tiledTiff) {
        return MakeTiledTiff(folder);
    }
    if (tiled || tiledBmp) {
        return tiled ? MakeTiled(folder) : MakeTiledBmp(folder);
    }
    if (batch > 0) {
        FreeImage_Initialise(FALSE);
        const int status = MakeBatch(folder, batch);
        FreeImage_DeInitialise();
        return status;
    }

    std::vector<std::pair<std::int32_t, std::int32_t>> sizes = {{1280, 720}, {3840, 2160}};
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

// Makes the sample zone maps shipped in samples/.
//
//   halvora-make-samples <folder>
//
// Each map is drawn as a grid of palette indices (0 is black, the border
// colour; the others are pale fills) and written with FreeImage. The program
// then counts the zones of every map with a plain four-neighbour labelling of
// its own and prints the counts, so the numbers the viewer reports can be
// checked against an independent count. The drawing is deterministic: the
// same files come out on every run.
#include <FreeImage.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Palette: index 0 black, then pale fills that look like a political map.
const std::vector<RGBQUAD> Palette = {
    {0, 0, 0, 0},       {200, 230, 250, 0}, {190, 240, 210, 0}, {170, 215, 245, 0},
    {235, 215, 190, 0}, {215, 245, 245, 0}, {245, 200, 215, 0}, {180, 225, 230, 0},
    {225, 245, 200, 0}, {200, 200, 240, 0}, {245, 235, 205, 0}, {210, 190, 235, 0},
    {190, 250, 240, 0}, {230, 210, 250, 0}, {205, 235, 185, 0}, {250, 220, 235, 0}};

struct Raster {
    int width;
    int height;
    std::vector<std::uint8_t> index;  // row-major, top row first

    Raster(int width, int height)
        : width(width), height(height), index(static_cast<std::size_t>(width) * height, 1) {}
    std::uint8_t& At(int x, int y) { return index[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t At(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
};

// A pale fill for region number n (never black).
std::uint8_t Fill(int n) {
    return static_cast<std::uint8_t>(1 + (n % (static_cast<int>(Palette.size()) - 1)));
}

// Zones: four-connected groups of non-black pixels.
int CountZones(const Raster& raster) {
    std::vector<char> seen(raster.index.size(), 0);
    std::vector<int> stack;
    int zones = 0;
    for (int start = 0; start < static_cast<int>(raster.index.size()); ++start) {
        if (raster.index[start] == 0 || seen[start]) {
            continue;
        }
        ++zones;
        seen[start] = 1;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % raster.width;
            const int y = at / raster.width;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= raster.width || n[1] >= raster.height) {
                    continue;
                }
                const int i = n[1] * raster.width + n[0];
                if (raster.index[i] != 0 && !seen[i]) {
                    seen[i] = 1;
                    stack.push_back(i);
                }
            }
        }
    }
    return zones;
}

// An 8-bit palette bitmap of the raster (FreeImage keeps rows bottom-up).
FIBITMAP* ToBitmap(const Raster& raster) {
    FIBITMAP* bitmap = FreeImage_Allocate(raster.width, raster.height, 8);
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i) {
        palette[i] = Palette[static_cast<std::size_t>(i) % Palette.size()];
    }
    for (int y = 0; y < raster.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, raster.height - 1 - y);
        for (int x = 0; x < raster.width; ++x) {
            row[x] = raster.At(x, y);
        }
    }
    return bitmap;
}

bool Save(const Raster& raster, FREE_IMAGE_FORMAT format, const std::string& path) {
    FIBITMAP* bitmap = ToBitmap(raster);
    bool saved = false;
    if (format == FIF_BMP) {
        // A plain 24-bit file: every BMP reader takes it.
        FIBITMAP* rgb = FreeImage_ConvertTo24Bits(bitmap);
        saved = FreeImage_Save(FIF_BMP, rgb, path.c_str(), BMP_DEFAULT);
        FreeImage_Unload(rgb);
    } else {
        saved = FreeImage_Save(format, bitmap, path.c_str(),
                               format == FIF_PNG ? PNG_Z_BEST_COMPRESSION : 0);
    }
    FreeImage_Unload(bitmap);
    std::printf("%-32s %5d x %-5d %6d zones%s\n", path.c_str(), raster.width, raster.height,
                CountZones(raster), saved ? "" : "  (NOT WRITTEN)");
    return saved;
}

// 600 x 400, a black frame, three wavy lines down and two across: 4 x 3 zones.
Raster TwelveZones() {
    Raster raster(600, 400);
    const auto down = [](int k, double y) { return 150.0 * k + 14.0 * std::sin(y / 37.0 + k); };
    const auto across = [](int k, double x) {
        return 133.0 * k + 11.0 * std::sin(x / 45.0 + 2.0 * k);
    };
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            int column = 0;
            int row = 0;
            bool border = x < 4 || y < 4 || x >= raster.width - 4 || y >= raster.height - 4;
            for (int k = 1; k <= 3; ++k) {
                border = border || std::fabs(x - down(k, y)) < 1.6;
                column += x > down(k, y) ? 1 : 0;
            }
            for (int k = 1; k <= 2; ++k) {
                border = border || std::fabs(y - across(k, x)) < 1.6;
                row += y > across(k, x) ? 1 : 0;
            }
            raster.At(x, y) = border ? 0 : Fill(row * 4 + column);
        }
    }
    return raster;
}

// 640 x 480, one-pixel lines at 45 degrees both ways: a lattice of diamonds
// whose borders touch only at the pixels' corners.
Raster DiagonalBorders() {
    Raster raster(640, 480);
    constexpr int Spacing = 80;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const int rising = x + y;
            const int falling = x - y + 10 * Spacing;
            const bool border = rising % Spacing == 0 || falling % Spacing == 0;
            raster.At(x, y) = border ? 0 : Fill(rising / Spacing * 3 + falling / Spacing);
        }
    }
    return raster;
}

// 480 x 480, four rings and eight spokes around the centre.
Raster Rings() {
    Raster raster(480, 480);
    const double cx = 239.5;
    const double cy = 239.5;
    const double radii[] = {45.0, 95.0, 150.0, 205.0};
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const double dx = x - cx;
            const double dy = y - cy;
            const double r = std::hypot(dx, dy);
            int ring = 0;
            bool border = false;
            for (double radius : radii) {
                border = border || std::fabs(r - radius) < 1.3;
                ring += r > radius ? 1 : 0;
            }
            // The sector between two spokes, counted from the first spoke.
            const double angle = std::fmod(std::atan2(dy, dx) - Pi / 8.0 + 4.0 * Pi, 2.0 * Pi);
            const int sector = static_cast<int>(angle / (Pi / 4.0)) % 8;
            if (r > radii[0]) {
                for (int k = 0; k < 8; ++k) {
                    const double a = k * Pi / 4.0 + Pi / 8.0;
                    // Distance from the spoke's ray through the centre.
                    const double along = dx * std::cos(a) + dy * std::sin(a);
                    const double across = -dx * std::sin(a) + dy * std::cos(a);
                    border = border || (along > 0 && std::fabs(across) < 1.5);
                }
            }
            raster.At(x, y) = border ? 0 : Fill(ring == 0 ? 0 : ring * 8 + sector);
        }
    }
    return raster;
}

// 3840 x 2160, a Voronoi diagram of one jittered seed per 48 x 48 cell: a
// pixel is border where its nearest seed differs from its right or lower
// neighbour's.
Raster LargeVoronoi() {
    constexpr int Cell = 48;
    Raster raster(3840, 2160);
    const int columns = raster.width / Cell;
    const int rows = raster.height / Cell;
    std::mt19937 random(20240611);
    std::vector<double> seedX(static_cast<std::size_t>(columns) * rows);
    std::vector<double> seedY(seedX.size());
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const std::size_t n = static_cast<std::size_t>(j) * columns + i;
            seedX[n] = (i + 0.1 + 0.8 * (random() / 4294967296.0)) * Cell;
            seedY[n] = (j + 0.1 + 0.8 * (random() / 4294967296.0)) * Cell;
        }
    }
    std::vector<int> label(raster.index.size());
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const int ci = x / Cell;
            const int cj = y / Cell;
            double best = 1e30;
            int bestSeed = 0;
            for (int j = std::max(cj - 2, 0); j <= std::min(cj + 2, rows - 1); ++j) {
                for (int i = std::max(ci - 2, 0); i <= std::min(ci + 2, columns - 1); ++i) {
                    const std::size_t n = static_cast<std::size_t>(j) * columns + i;
                    const double d =
                        (x - seedX[n]) * (x - seedX[n]) + (y - seedY[n]) * (y - seedY[n]);
                    if (d < best) {
                        best = d;
                        bestSeed = static_cast<int>(n);
                    }
                }
            }
            label[static_cast<std::size_t>(y) * raster.width + x] = bestSeed;
        }
    }
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * raster.width + x;
            const bool border = (x + 1 < raster.width && label[at + 1] != label[at]) ||
                                (y + 1 < raster.height && label[at + raster.width] != label[at]);
            raster.index[at] = border ? 0 : Fill(label[at] * 7);
        }
    }
    return raster;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    FreeImage_Initialise(FALSE);
    bool saved = Save(TwelveZones(), FIF_PNG, folder + "harita_12_bolge.png");
    saved = Save(DiagonalBorders(), FIF_BMP, folder + "harita_capraz_sinirlar.bmp") && saved;
    saved = Save(Rings(), FIF_GIF, folder + "harita_halkalar.gif") && saved;
    saved = Save(LargeVoronoi(), FIF_PNG, folder + "harita_buyuk_3840x2160.png") && saved;
    FreeImage_DeInitialise();
    return saved ? 0 : 1;
}

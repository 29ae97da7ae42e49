// dark-line-trials: the border rules and the count's verdict on maps saved as
// JPEG, as a table of exact / flagged / wrong-and-not-flagged counts.
//
//   dark-line-trials [--quick] [--cases] [--write DIR] [--explain NAME] [--time]
//   dark-line-trials --save-jpeg IN QUALITY OUT
//
// Maps of several kinds are generated (Voronoi with 1-pixel and 3-pixel
// lines, polylines, grids; 50 to 20,000 zones; white or in random light
// colours), counted exactly under the exact rule (the true count), saved as
// JPEG at quality 95, 85 and 75 by the image library, decoded with its
// accurate DCT, and counted under the exact rule, threshold 32 and the
// automatic rule, each count judged (CountVerdict). Every exact map is also
// judged under the three rules: a doubt there is a false alarm. --cases
// prints one line per count; --quick leaves out the 20,000-zone maps;
// --write keeps the JPEG files in DIR as NAME-qQ-TRUECOUNT.jpg; --explain
// counts map NAME only and shows the neighbourhood of each merge and false
// speck of the automatic rule (brightness in hex, 1 for a border pixel found,
// # for a true border); --time prints per map, at q85, the medians of 15 runs
// of the exact count, the automatic rule's borders, its whole count and the
// verdict.
// Timing: the plain count (exact rule) against the automatic rule with the
// verdict, on the decoded pixels, medians of 5.
#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ZoneMapGenerator.h"
#include "zones/BorderSetting.h"
#include "zones/CountVerdict.h"
#include "zones/DarkLines.h"
#include "zones/ZoneLabeller.h"

namespace {

using HalvoraBench::ZoneMap;
using HalvoraBench::ZoneMapGenerator;
using Orvo::Tessel::BorderSetting;
using Orvo::Tessel::CountVerdict;
using Orvo::Tessel::DarkLines;
using Orvo::Tessel::ZoneLabeller;

struct Recipe {
    const char* name;
    const char* kind;  // voronoi, polylines, grid
    std::int32_t count;
    std::int32_t thickness;
    bool coloured;
    bool quick;  // in the quick set
};

constexpr Recipe Recipes[] = {
    {"voronoi50", "voronoi", 50, 1, false, true},
    {"voronoi50-col", "voronoi", 50, 1, true, true},
    {"voronoi500", "voronoi", 500, 1, false, true},
    {"voronoi500-col", "voronoi", 500, 1, true, true},
    {"voronoi2000-col", "voronoi", 2000, 1, true, true},
    {"voronoi20k", "voronoi", 20000, 1, false, false},
    {"voronoi20k-col", "voronoi", 20000, 1, true, false},
    {"voronoi50-thick3", "voronoi", 50, 3, false, true},
    {"voronoi500-thick3-col", "voronoi", 500, 3, true, true},
    {"polylines30", "polylines", 30, 1, false, true},
    {"polylines30-col", "polylines", 30, 1, true, true},
    {"polylines150-col", "polylines", 150, 1, true, true},
    {"grid40", "grid", 40, 1, false, true},
    {"grid40-col", "grid", 40, 1, true, true},
    {"grid12-col", "grid", 12, 1, true, true},
};

constexpr int Qualities[] = {95, 85, 75};

struct Rule {
    const char* name;
    BorderSetting setting;
};
const Rule Rules[] = {{"exact", {0, false}}, {"t32", {32, false}}, {"auto", {0, true}}};

std::uint64_t Next(std::uint64_t& state) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
}

// Each zone in its own random light colour (largest channel 128 or more).
void Colour(ZoneMap& map, std::uint64_t seed) {
    ZoneLabeller labeller;
    labeller.LabelPixels(map.pixels.data(), map.width, map.height, std::size_t(map.width) * 4);
    std::vector<std::uint8_t> colours(std::size_t(labeller.GetZoneCount() + 1) * 3);
    std::uint64_t state = seed;
    for (std::size_t z = 1; z <= labeller.GetZoneCount(); ++z) {
        std::uint8_t c[3];
        do {
            for (auto& channel : c) {
                channel = static_cast<std::uint8_t>(Next(state) & 0xFF);
            }
        } while (std::max({c[0], c[1], c[2]}) < 128);
        std::memcpy(&colours[z * 3], c, 3);
    }
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (const auto run : labeller.Runs(y)) {
            for (std::uint32_t x = run.start; x < run.end; ++x) {
                std::memcpy(&map.pixels[(std::size_t(y) * map.width + x) * 4],
                            &colours[run.zone * 3], 3);
            }
        }
    }
}

// Where --write puts the JPEG files ("" for none) and the name of the next.
std::string writeFolder;
std::string writeName;

// Through the JPEG encoder at the quality and back, accurate DCT.
std::vector<std::uint8_t> ThroughJpeg(const ZoneMap& map, int quality) {
    FIBITMAP* bitmap = FreeImage_Allocate(map.width, map.height, 24);
    for (std::int32_t y = 0; y < map.height; ++y) {
        const std::uint8_t* source = map.pixels.data() + std::size_t(y) * map.width * 4;
        BYTE* line = FreeImage_GetScanLine(bitmap, map.height - 1 - y);
        for (std::int32_t x = 0; x < map.width; ++x, source += 4, line += 3) {
            line[FI_RGBA_BLUE] = source[0];
            line[FI_RGBA_GREEN] = source[1];
            line[FI_RGBA_RED] = source[2];
        }
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, quality);
    if (!writeFolder.empty()) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        if (std::FILE* file = std::fopen((writeFolder + "/" + writeName).c_str(), "wb")) {
            std::fwrite(data, 1, size, file);
            std::fclose(file);
        }
    }
    FreeImage_Unload(bitmap);
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    FIBITMAP* decoded = FreeImage_LoadFromMemory(FIF_JPEG, memory, JPEG_ACCURATE);
    FreeImage_CloseMemory(memory);
    FIBITMAP* bits32 = FreeImage_ConvertTo32Bits(decoded);
    FreeImage_Unload(decoded);
    std::vector<std::uint8_t> pixels(std::size_t(map.width) * map.height * 4);
    for (std::int32_t y = 0; y < map.height; ++y) {
        std::memcpy(&pixels[std::size_t(y) * map.width * 4],
                    FreeImage_GetScanLine(bits32, map.height - 1 - y), std::size_t(map.width) * 4);
    }
    FreeImage_Unload(bits32);
    return pixels;
}

std::uint32_t Count(ZoneLabeller& labeller, const std::vector<std::uint8_t>& pixels,
                    std::int32_t width, std::int32_t height, BorderSetting setting) {
    const std::size_t stride = std::size_t(width) * 4;
    if (setting.automatic) {
        return DarkLines::Label(labeller, pixels.data(), width, height, stride);
    }
    return labeller.LabelPixels(pixels.data(), width, height, stride, setting.PixelRule());
}

struct Tally {
    int exact = 0;
    int exactFlagged = 0;
    int wrongFlagged = 0;
    int wrongUnflagged = 0;
    int large = 0;       // maps with zones above 1,000 pixels on average
    int largeExact = 0;  // of them counted exactly
};

std::string Doubts(const CountVerdict& verdict) {
    std::string text;
    for (const auto& doubt : verdict.doubts) {
        char figure[48];
        std::snprintf(figure, sizeof figure, "%s=%g", doubt.Name(), doubt.figure);
        if (!text.empty()) {
            text += ',';
        }
        text += figure;
    }
    return text.empty() ? "-" : text;
}

// Prints the neighbourhood of (x, y): each pixel's largest channel, with the
// true map's borders marked '#' and the automatic rule's borders in brackets.
void Show(const std::vector<std::uint8_t>& pixels, const std::vector<std::uint32_t>& truth,
          const std::vector<std::uint8_t>& mask, std::int32_t width, std::int32_t height,
          std::int32_t x, std::int32_t y) {
    for (std::int32_t ny = y - 4; ny <= y + 4; ++ny) {
        std::printf("   ");
        for (std::int32_t nx = x - 5; nx <= x + 5; ++nx) {
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                std::printf("     .   ");
                continue;
            }
            const std::size_t i = std::size_t(ny) * width + nx;
            const std::uint8_t* p = &pixels[i * 4];
            std::printf("%c%02x%02x%02x%c%c", mask[i] ? char('0' + mask[i]) : ' ', p[2], p[1], p[0],
                        mask[i] ? ']' : ' ',
                        truth[i] == 0 ? '#' : (nx == x && ny == y ? '*' : ' '));
        }
        std::printf("\n");
    }
}

// Where the automatic rule goes wrong on a JPEG of the map: zones of the
// true map merged (a line pixel left open between them) and specks closed in
// where the true map has none.
void Explain(const ZoneMap& map, const std::vector<std::uint8_t>& jpeg) {
    const std::int32_t width = map.width;
    const std::int32_t height = map.height;
    const std::size_t cells = std::size_t(width) * height;
    ZoneLabeller trueLabels;
    trueLabels.LabelPixels(map.pixels.data(), width, height, std::size_t(width) * 4);
    std::vector<std::uint32_t> truth(cells);
    trueLabels.WriteLabels(truth.data(), std::size_t(width));
    std::vector<std::uint8_t> mask(cells);
    DarkLines::FindBorders(jpeg.data(), std::size_t(width) * 4, width, height, mask.data());
    ZoneLabeller autoLabels;
    DarkLines::Label(autoLabels, jpeg.data(), width, height, std::size_t(width) * 4);
    std::vector<std::uint32_t> found(cells);
    autoLabels.WriteLabels(found.data(), std::size_t(width));
    int shown = 0;
    // Leaks: an open pixel on a true border whose 4-neighbours lie in two
    // true zones that the rule joined.
    std::map<std::pair<std::uint32_t, std::uint32_t>, bool> seen;
    for (std::int32_t y = 1; y + 1 < height && shown < 12; ++y) {
        for (std::int32_t x = 1; x + 1 < width && shown < 12; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            if (truth[i] != 0 || mask[i] != 0) {
                continue;
            }
            const std::size_t n[4] = {i - 1, i + 1, i - width, i + width};
            for (int a = 0; a < 4; ++a) {
                for (int b = a + 1; b < 4; ++b) {
                    const std::uint32_t ta = truth[n[a]];
                    const std::uint32_t tb = truth[n[b]];
                    if (ta == 0 || tb == 0 || ta == tb || found[n[a]] == 0 ||
                        found[n[a]] != found[n[b]] || seen[{std::min(ta, tb), std::max(ta, tb)}]) {
                        continue;
                    }
                    seen[{std::min(ta, tb), std::max(ta, tb)}] = true;
                    std::printf("  leak at %d,%d between zones %u (%llu px) and %u (%llu px)\n", x,
                                y, ta, (unsigned long long)trueLabels.GetZoneArea(ta), tb,
                                (unsigned long long)trueLabels.GetZoneArea(tb));
                    Show(jpeg, truth, mask, width, height, x, y);
                    ++shown;
                }
            }
        }
    }
    shown = 0;
    for (std::int32_t y = 0; y < height && shown < 12; ++y) {
        for (std::int32_t x = 0; x < width && shown < 12; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            const std::uint32_t z = found[i];
            if (z == 0 || autoLabels.GetZoneArea(z) > 3 || truth[i] == 0 ||
                trueLabels.GetZoneArea(truth[i]) <= 3 || seen[{0, z}]) {
                continue;
            }
            seen[{0, z}] = true;
            std::printf("  speck at %d,%d (%llu px) inside zone %u\n", x, y,
                        (unsigned long long)autoLabels.GetZoneArea(z), truth[i]);
            Show(jpeg, truth, mask, width, height, x, y);
            ++shown;
        }
    }
    for (std::uint32_t t = 1; t <= trueLabels.GetZoneCount(); ++t) {
        if (trueLabels.GetZoneArea(t) <= 3) {
            // find it
            for (std::size_t i = 0; i < cells; ++i) {
                if (truth[i] == t && found[i] == 0) {
                    std::printf("  true speck %u lost at %zu,%zu\n", t, i % width, i / width);
                    Show(jpeg, truth, mask, width, height, std::int32_t(i % width),
                         std::int32_t(i / width));
                    break;
                }
            }
        }
    }
}

// The least of the times: on a shared machine, the run least disturbed.
double Least(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    bool cases = false;
    std::string explain;
    bool timeEach = false;
    for (int i = 1; i < argc; ++i) {
        quick |= std::strcmp(argv[i], "--quick") == 0;
        cases |= std::strcmp(argv[i], "--cases") == 0;
        timeEach |= std::strcmp(argv[i], "--time") == 0;
        if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc) {
            writeFolder = argv[++i];
        }
        if (std::strcmp(argv[i], "--explain") == 0 && i + 1 < argc) {
            explain = argv[++i];
        }
    }
    FreeImage_Initialise(FALSE);
    // --save-jpeg IN QUALITY OUT: IN (any format the image library reads)
    // saved as a JPEG at QUALITY through the same encoder, for the cost runs.
    for (int i = 1; i + 3 < argc; ++i) {
        if (std::strcmp(argv[i], "--save-jpeg") == 0) {
            FIBITMAP* in = FreeImage_Load(FreeImage_GetFileType(argv[i + 1]), argv[i + 1]);
            FIBITMAP* rgb = in != nullptr ? FreeImage_ConvertTo24Bits(in) : nullptr;
            const bool saved = rgb != nullptr &&
                               FreeImage_Save(FIF_JPEG, rgb, argv[i + 3], std::atoi(argv[i + 2]));
            FreeImage_Unload(rgb);
            FreeImage_Unload(in);
            FreeImage_DeInitialise();
            if (!saved) {
                std::fprintf(stderr, "%s: cannot be read, or %s cannot be written\n", argv[i + 1],
                             argv[i + 3]);
                return 1;
            }
            return 0;
        }
    }
    std::map<std::string, Tally> tallies;  // "rule qQ"
    int falseAlarms = 0;
    std::vector<double> plainMs;
    std::vector<double> autoMs;
    std::vector<double> verdictMs;
    constexpr std::int32_t Width = 1280;
    constexpr std::int32_t Height = 720;
    for (const Recipe& recipe : Recipes) {
        if ((quick && !recipe.quick) || (!explain.empty() && explain != recipe.name)) {
            continue;
        }
        ZoneMapGenerator generator(777u + std::uint64_t(recipe.count));
        ZoneMap map = std::strcmp(recipe.kind, "grid") == 0
                          ? ZoneMapGenerator::Grid(Width, Height, recipe.count)
                          : generator.Make(recipe.kind, Width, Height, recipe.count);
        ZoneMapGenerator::Thicken(map, recipe.thickness);
        if (recipe.coloured) {
            Colour(map, 99u + std::uint64_t(recipe.count));
        }
        ZoneLabeller labeller;
        const std::uint32_t truth = Count(labeller, map.pixels, Width, Height, {});
        const bool large = double(Width) * Height / std::max<std::uint32_t>(truth, 1) > 1000.0;
        for (const Rule& rule : Rules) {
            const std::uint32_t zones = Count(labeller, map.pixels, Width, Height, rule.setting);
            const CountVerdict verdict = CountVerdict::Judge(
                map.pixels.data(), std::size_t(Width) * 4, labeller, rule.setting);
            if (verdict.IsDoubtful() || zones != truth) {
                ++falseAlarms;
                std::printf("FALSE ALARM %s exact-map %s: %u of %u %s\n", recipe.name, rule.name,
                            zones, truth, Doubts(verdict).c_str());
                for (const auto& end : verdict.ends) {
                    std::printf(
                        "  line end at %d,%d%s%s\n", end.x, end.y,
                        end.depth > 0
                            ? (", " + std::to_string(end.depth) + " inside a thick line").c_str()
                            : "",
                        end.facing ? ", facing a border" : "");
                    if (explain.empty()) {
                        continue;
                    }
                    // The cells around it: # border, . open, E the end.
                    for (std::int32_t y = end.y - 10; y <= end.y + 10; ++y) {
                        std::string row = "    ";
                        for (std::int32_t x = end.x - 10; x <= end.x + 10; ++x) {
                            const bool inside = x >= 0 && y >= 0 && x < Width && y < Height;
                            row += x == end.x && y == end.y                   ? 'E'
                                   : !inside || labeller.GetZoneAt(x, y) == 0 ? '#'
                                                                              : '.';
                        }
                        std::printf("%s\n", row.c_str());
                    }
                }
            }
        }
        for (int quality : Qualities) {
            writeName = std::string(recipe.name) + "-q" + std::to_string(quality) + "-" +
                        std::to_string(truth) + ".jpg";
            const std::vector<std::uint8_t> jpeg = ThroughJpeg(map, quality);
            if (!explain.empty()) {
                std::printf("%s q%d\n", recipe.name, quality);
                Explain(map, jpeg);
            }
            for (const Rule& rule : Rules) {
                const std::uint32_t zones = Count(labeller, jpeg, Width, Height, rule.setting);
                const CountVerdict verdict = CountVerdict::Judge(
                    jpeg.data(), std::size_t(Width) * 4, labeller, rule.setting);
                Tally& tally = tallies[std::string(rule.name) + " q" + std::to_string(quality)];
                const bool right = zones == truth;
                tally.exact += right;
                tally.exactFlagged += right && verdict.IsDoubtful();
                tally.wrongFlagged += !right && verdict.IsDoubtful();
                tally.wrongUnflagged += !right && !verdict.IsDoubtful();
                tally.large += large;
                tally.largeExact += large && right;
                if (cases) {
                    std::printf("%-22s q%d %-5s %6u of %6u %s%s\n", recipe.name, quality, rule.name,
                                zones, truth, Doubts(verdict).c_str(),
                                !right && !verdict.IsDoubtful() ? "  WRONG UNFLAGGED" : "");
                }
            }
            if (quality == 85 && timeEach) {
                std::vector<double> exactMs;
                std::vector<double> findMs;
                std::vector<double> labelMs;
                std::vector<double> judgeMs;
                std::vector<std::uint8_t> mask(std::size_t(Width) * Height);
                for (int run = 0; run < 15; ++run) {
                    const auto t0 = std::chrono::steady_clock::now();
                    Count(labeller, jpeg, Width, Height, {});
                    const auto t1 = std::chrono::steady_clock::now();
                    DarkLines::FindBorders(jpeg.data(), std::size_t(Width) * 4, Width, Height,
                                           mask.data());
                    const auto t2 = std::chrono::steady_clock::now();
                    Count(labeller, jpeg, Width, Height, {0, true});
                    const auto t3 = std::chrono::steady_clock::now();
                    CountVerdict::Judge(jpeg.data(), std::size_t(Width) * 4, labeller, {0, true});
                    const auto t4 = std::chrono::steady_clock::now();
                    using Ms = std::chrono::duration<double, std::milli>;
                    exactMs.push_back(Ms(t1 - t0).count());
                    findMs.push_back(Ms(t2 - t1).count());
                    labelMs.push_back(Ms(t3 - t2).count());
                    judgeMs.push_back(Ms(t4 - t3).count());
                }
                std::printf(
                    "%-22s q85 least ms of 15: exact count %.2f, borders found %.2f, auto count "
                    "(borders and labelling) %.2f, verdict %.2f\n",
                    recipe.name, Least(exactMs), Least(findMs), Least(labelMs), Least(judgeMs));
            }
            if (quality == 85) {
                for (int run = 0; run < 5; ++run) {
                    auto start = std::chrono::steady_clock::now();
                    Count(labeller, jpeg, Width, Height, {});
                    auto middle = std::chrono::steady_clock::now();
                    Count(labeller, jpeg, Width, Height, {0, true});
                    auto counted = std::chrono::steady_clock::now();
                    CountVerdict::Judge(jpeg.data(), std::size_t(Width) * 4, labeller, {0, true});
                    auto end = std::chrono::steady_clock::now();
                    verdictMs.push_back(
                        std::chrono::duration<double, std::milli>(end - counted).count());
                    plainMs.push_back(
                        std::chrono::duration<double, std::milli>(middle - start).count());
                    autoMs.push_back(
                        std::chrono::duration<double, std::milli>(end - middle).count());
                }
            }
        }
    }
    std::printf("\n%-10s %6s %8s %8s %10s %12s\n", "rule", "exact", "flagged", "wrong+", "WRONG-",
                "large exact");
    for (const auto& [name, t] : tallies) {
        std::printf("%-10s %6d %8d %8d %10d %7d of %d\n", name.c_str(), t.exact, t.exactFlagged,
                    t.wrongFlagged, t.wrongUnflagged, t.largeExact, t.large);
    }
    std::printf("false alarms on exact maps: %d\n", falseAlarms);
    std::printf(
        "count at q85, median ms: exact rule %.2f, auto rule + verdict %.2f "
        "(verdict %.2f)\n",
        Median(plainMs), Median(autoMs), Median(verdictMs));
    FreeImage_DeInitialise();
    return 0;
}

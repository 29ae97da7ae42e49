// gap-trials: gaps punched into the lines of generated maps, counted with
// gap bridging (GapBridges), as a table of exact / missed counts, the
// bridges made on intact maps, and the cost of bridging.
//
//   gap-trials [--quick] [--cases] [--width N] [--seeds K] [--samples DIR]
//              [--write DIR]
//
// Trials: Voronoi maps of 50 and 20,000 zones at 1280 x 720 and of 50 at
// 3840 x 2160, K generator seeds each (default 5). Each map is counted as
// drawn (the true count), then 100 gaps of 1, 2 or 3 pixels (chosen at
// random) are punched into straight horizontal or vertical stretches of its
// lines (at least three line pixels on both sides, open pixels beside them,
// no two gaps within 12 pixels of each other), and the map is counted with
// and without bridging gaps of up to N pixels (default 3). A trial is exact
// when the bridged count is the true count.
// Thick lines: Voronoi maps of 50 zones with lines 3, 4, 6 and 8 pixels
// thick, 30 gaps of 1 to 3 pixels punched across the whole line; counted
// with and without bridging, the verdict of the unbridged count.
// Intact maps: Voronoi, polylines, grid and serpentine maps of the
// generator and the sample maps given with --samples DIR: the bridges made
// (should be none).
// Cost: the count (labelling and verdict) with and without bridging on a
// 3840 x 2160 and an 8000 x 8000 Voronoi map, intact and with 100 gaps;
// medians of 5 (--quick: 3, without the 8000 x 8000 map). --write keeps
// these maps in DIR as PNG files (voronoi2000-WxH-gapsG.png), for timing
// halvora-count itself.
#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/ZoneMapGenerator.h"
#include "zones/BorderSetting.h"
#include "zones/CountVerdict.h"
#include "zones/GapBridges.h"
#include "zones/ZoneLabeller.h"

namespace {

using HalvoraBench::ZoneMap;
using HalvoraBench::ZoneMapGenerator;
using Orvo::Tessel::CountVerdict;
using Orvo::Tessel::GapBridges;
using Orvo::Tessel::ZoneLabeller;

bool IsBlack(const ZoneMap& map, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= map.width || y >= map.height) {
        return false;
    }
    const std::uint8_t* p = map.pixels.data() + (std::size_t(y) * map.width + x) * 4;
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

void Whiten(ZoneMap& map, std::int32_t x, std::int32_t y) {
    std::uint8_t* p = map.pixels.data() + (std::size_t(y) * map.width + x) * 4;
    p[0] = p[1] = p[2] = 255;
}

// Punches `gaps` gaps into straight stretches of lines `thickness` pixels
// thick, across the whole line; answers how many it found room for.
int Punch(ZoneMap& map, int gaps, std::uint32_t seed, std::int32_t thickness = 1) {
    std::mt19937 random(seed);
    std::vector<std::pair<std::int32_t, std::int32_t>> punched;
    int made = 0;
    for (int tries = 0; tries < 2000000 && made < gaps; ++tries) {
        const std::int32_t x = std::int32_t(random() % std::uint32_t(map.width));
        const std::int32_t y = std::int32_t(random() % std::uint32_t(map.height));
        const int gap = int(random() % 3) + 1;
        const bool vertical = random() % 2 == 0;
        const std::int32_t ax = vertical ? 0 : 1;
        const std::int32_t ay = vertical ? 1 : 0;
        // Along the stretch (ax, ay); across it (ay, ax), `thickness` line
        // pixels between two open ones.
        bool straight = true;
        for (int i = -3; i < gap + 3 && straight; ++i) {
            const std::int32_t px = x + ax * i;
            const std::int32_t py = y + ay * i;
            straight = px > 0 && py > 0 && px + ay * thickness < map.width &&
                       py + ax * thickness < map.height && !IsBlack(map, px - ay, py - ax) &&
                       !IsBlack(map, px + ay * thickness, py + ax * thickness);
            for (std::int32_t j = 0; j < thickness && straight; ++j) {
                straight = IsBlack(map, px + ay * j, py + ax * j);
            }
        }
        const bool apart = std::none_of(punched.begin(), punched.end(), [&](const auto& p) {
            return std::abs(p.first - x) < 12 && std::abs(p.second - y) < 12;
        });
        if (!straight || !apart) {
            continue;
        }
        for (int i = 0; i < gap; ++i) {
            for (std::int32_t j = 0; j < thickness; ++j) {
                Whiten(map, x + ax * i + ay * j, y + ay * i + ax * j);
            }
        }
        punched.emplace_back(x, y);
        ++made;
    }
    return made;
}

struct Counted {
    std::uint32_t zones = 0;
    std::size_t bridges = 0;
    bool doubtful = false;
};

// The count as halvora-count makes it: labelling, bridging when width > 0,
// the verdict.
Counted Count(const ZoneMap& map, std::int32_t width) {
    ZoneLabeller labels;
    const std::size_t stride = std::size_t(map.width) * 4;
    labels.LabelPixels(map.pixels.data(), map.width, map.height, stride);
    Counted counted;
    std::uint64_t distant = 0;
    if (width > 0) {
        GapBridges::Found found = GapBridges::Find(labels, width);
        distant = found.openEnds;
        GapBridges::Apply(labels, found.bridges);
        counted.bridges = found.bridges.size();
    }
    CountVerdict verdict = CountVerdict::Judge(map.pixels.data(), stride, labels, {});
    verdict.AddDistantEnds(distant);
    counted.zones = labels.GetZoneCount();
    counted.doubtful = verdict.IsDoubtful();
    return counted;
}

double Milliseconds(const ZoneMap& map, std::int32_t width, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const Counted counted = Count(map, width);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (counted.zones == 0) {
            std::printf("?");
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool Save(const ZoneMap& map, const std::filesystem::path& path) {
    FIBITMAP* bitmap = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(map.pixels.data()), map.width,
                                                    map.height, map.width * 4, 32, FI_RGBA_RED_MASK,
                                                    FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, true);
    if (bitmap == nullptr) {
        return false;
    }
    FIBITMAP* rgb = FreeImage_ConvertTo24Bits(bitmap);
    FreeImage_Unload(bitmap);
    const bool saved = rgb != nullptr && FreeImage_Save(FIF_PNG, rgb, path.c_str(), 0);
    FreeImage_Unload(rgb);
    return saved;
}

ZoneMap LoadSample(const std::filesystem::path& path) {
    ZoneMap map;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    FIBITMAP* loaded = FreeImage_Load(format, path.c_str(), 0);
    if (loaded == nullptr) {
        return map;
    }
    FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    map.width = std::int32_t(FreeImage_GetWidth(bitmap));
    map.height = std::int32_t(FreeImage_GetHeight(bitmap));
    map.pixels.resize(std::size_t(map.width) * map.height * 4);
    for (std::int32_t y = 0; y < map.height; ++y) {
        std::memcpy(map.pixels.data() + std::size_t(y) * map.width * 4,
                    FreeImage_GetScanLine(bitmap, map.height - 1 - y), std::size_t(map.width) * 4);
    }
    FreeImage_Unload(bitmap);
    map.description = path.filename().string();
    return map;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    bool cases = false;
    std::int32_t width = 3;
    int seeds = 5;
    std::string samples;
    std::string write;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--quick") {
            quick = true;
        } else if (argument == "--cases") {
            cases = true;
        } else if (argument == "--width" && i + 1 < argc) {
            width = std::atoi(argv[++i]);
        } else if (argument == "--seeds" && i + 1 < argc) {
            seeds = std::atoi(argv[++i]);
        } else if (argument == "--samples" && i + 1 < argc) {
            samples = argv[++i];
        } else if (argument == "--write" && i + 1 < argc) {
            write = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: gap-trials [--quick] [--cases] [--width N] [--seeds K] "
                         "[--samples DIR] [--write DIR]\n");
            return 2;
        }
    }
    FreeImage_Initialise();

    struct Trial {
        std::int32_t w;
        std::int32_t h;
        std::int32_t zones;
    };
    const Trial trials[] = {{1280, 720, 50}, {1280, 720, 20000}, {3840, 2160, 50}};
    std::printf(
        "| map | trials | gaps punched | zones lost unbridged | exact with --close-gaps "
        "%d | missed | bridges made / gaps |\n|---|---|---|---|---|---|---|\n",
        width);
    for (const Trial& trial : trials) {
        int exact = 0;
        int missed = 0;
        long lost = 0;
        long gaps = 0;
        long bridges = 0;
        for (int s = 0; s < seeds; ++s) {
            ZoneMapGenerator generator(1000u + std::uint64_t(s));
            ZoneMap map = generator.Voronoi(trial.w, trial.h, trial.zones);
            const Counted intact = Count(map, 0);
            const int punched = Punch(map, 100, 77u + std::uint32_t(s));
            const Counted broken = Count(map, 0);
            const Counted bridged = Count(map, width);
            gaps += punched;
            lost += long(intact.zones) - long(broken.zones);
            bridges += long(bridged.bridges);
            (bridged.zones == intact.zones ? exact : missed) += 1;
            if (cases) {
                std::printf(
                    "  %s seed %d: true %u, %d gaps, unbridged %u, bridged %u (%zu "
                    "bridges)%s\n",
                    map.description.c_str(), s, intact.zones, punched, broken.zones, bridged.zones,
                    bridged.bridges, bridged.doubtful ? ", doubtful" : "");
            }
        }
        std::printf("| Voronoi %d, %dx%d | %d | %ld | %ld | %d | %d | %ld / %ld |\n", trial.zones,
                    trial.w, trial.h, seeds, gaps, lost, exact, missed, bridges, gaps);
    }

    // Gaps across thick lines: Voronoi maps of 50 zones drawn with lines of
    // 3 to 8 pixels, 30 gaps each (fewer straight stretches are wide enough).
    std::printf(
        "\n| lines | trials | gaps punched | zones lost unbridged | flagged when zones were lost "
        "| exact with --close-gaps %d | intact maps flagged |\n|---|---|---|---|---|---|---|\n",
        width);
    for (std::int32_t thickness : {3, 4, 6, 8}) {
        int exact = 0;
        int lostTrials = 0;
        int flagged = 0;
        int intactFlagged = 0;
        long lost = 0;
        long gaps = 0;
        for (int s = 0; s < seeds; ++s) {
            ZoneMapGenerator generator(2000u + std::uint64_t(s));
            ZoneMap map = generator.Voronoi(1280, 720, 50);
            ZoneMapGenerator::Thicken(map, thickness);
            const Counted intact = Count(map, 0);
            intactFlagged += intact.doubtful;
            const int punched = Punch(map, 30, 91u + std::uint32_t(s), thickness);
            const Counted broken = Count(map, 0);
            const Counted bridged = Count(map, width);
            gaps += punched;
            lost += long(intact.zones) - long(broken.zones);
            if (broken.zones != intact.zones) {
                ++lostTrials;
                flagged += broken.doubtful;
            }
            exact += bridged.zones == intact.zones;
            if (cases) {
                std::printf("  lines %d seed %d: true %u, %d gaps, unbridged %u%s, bridged %u\n",
                            thickness, s, intact.zones, punched, broken.zones,
                            broken.doubtful ? " (doubtful)" : "", bridged.zones);
            }
        }
        std::printf("| %d px | %d | %ld | %ld | %d of %d | %d | %d |\n", thickness, seeds, gaps,
                    lost, flagged, lostTrials, exact, intactFlagged);
    }

    std::printf(
        "\n| intact map | zones | bridges | doubtful without / with bridging "
        "|\n|---|---|---|---|\n");
    std::vector<ZoneMap> intactMaps;
    {
        ZoneMapGenerator generator;
        for (const auto& [kind, count] :
             std::vector<std::pair<const char*, int>>{{"voronoi", 50},
                                                      {"voronoi", 500},
                                                      {"voronoi", 20000},
                                                      {"polylines", 20},
                                                      {"polylines", 200},
                                                      {"grid", 0},
                                                      {"serpentine", 0}}) {
            intactMaps.push_back(generator.Make(kind, 1280, 720, count));
            if (!quick) {
                intactMaps.push_back(generator.Make(kind, 3840, 2160, count));
            }
        }
    }
    if (!samples.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(samples)) {
            ZoneMap sample = LoadSample(entry.path());
            if (sample.width > 0) {
                intactMaps.push_back(std::move(sample));
            }
        }
    }
    for (const ZoneMap& map : intactMaps) {
        const Counted plain = Count(map, 0);
        const Counted counted = Count(map, width);
        std::printf("| %s | %u | %zu | %s / %s |\n", map.description.c_str(), counted.zones,
                    counted.bridges, plain.doubtful ? "yes" : "no",
                    counted.doubtful ? "yes" : "no");
    }

    const int runs = quick ? 3 : 5;
    std::printf(
        "\n| cost (median of %d) | plain count ms | with --close-gaps %d ms | ratio "
        "|\n|---|---|---|---|\n",
        runs, width);
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes = {{3840, 2160}};
    if (!quick) {
        sizes.emplace_back(8000, 8000);
    }
    for (const auto& [w, h] : sizes) {
        ZoneMapGenerator generator(5u);
        ZoneMap map = generator.Voronoi(w, h, 2000);
        for (int punchedGaps : {0, 100}) {
            if (punchedGaps != 0) {
                Punch(map, punchedGaps, 5u);
            }
            if (!write.empty()) {
                const std::filesystem::path path =
                    std::filesystem::path(write) /
                    ("voronoi2000-" + std::to_string(w) + "x" + std::to_string(h) + "-gaps" +
                     std::to_string(punchedGaps) + ".png");
                if (!Save(map, path)) {
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
                }
            }
            const double plain = Milliseconds(map, 0, runs);
            const double bridged = Milliseconds(map, width, runs);
            std::printf("| %s, %d gaps | %.1f | %.1f | %.2f |\n", map.description.c_str(),
                        punchedGaps, plain, bridged, bridged / plain);
        }
    }
    FreeImage_DeInitialise();
    return 0;
}

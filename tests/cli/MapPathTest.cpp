// halvora-count labels the decoded pixels without building the viewer's map.
// Its processed picture and statistics must still be byte for byte what the
// viewer's map gives: each test counts the same file both ways with the same
// seed, the map way here in the test (Map, MapZoneCounter, the picture made
// from the cells' colours, the statistics from a walk over the cells) and
// the tool's way by running the executable, and compares the files.
#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/StatisticsFile.h"
#include "cli/ZoneStatistics.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapZoneCounter.h"
#include "map/MemorySurface.h"
#include "map/RandomZoneColors.h"
#include "output/PngWriter.h"
#include "support/TemporaryFolder.h"

// Compares two independent routes from one picture file to a processed PNG and a statistics CSV.
// ExpectSameFiles drives both: CountThroughTheMap builds the cells in this process and writes its
// pair of files, then RunTool starts the executable with the same seed and it writes the other
// pair. The four files are read back whole and compared as bytes, so a difference in zone order,
// colour order or encoding fails the test. The inputs are the sample pictures and the maps drawn
// by WriteRandomMap.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Orvo::Count::ZoneRecord;
using Orvo::Tessel::MapCell;

// A file that can't be opened reads as an empty string, not as an error, so callers must check the
// size before they trust a comparison.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

int RunTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {HALVORA_COUNT_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of `all`, so they are collected only once that vector is
    // complete; a later insertion could move the strings and leave argv dangling.
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the child's standard output, dropped here because only the files it writes
    // matter; its error messages still reach the test's own standard error.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, HALVORA_COUNT_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // An exit code is passed on as it is; a child ended by a signal gives -1, the same as one that
    // could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The map's statistics: from each cell not yet met in row-major order, a
// walk over its zone through left, right, upper and lower neighbours.
std::uint64_t ForEachZoneOfCells(const MapCell* cells, std::int32_t width, std::int32_t height,
                                 const Orvo::Count::ZoneStatistics::Visitor& visit) {
    // Both sides are widened before the product, so a large picture can't overflow 32 bits.
    const std::size_t total = std::size_t(width) * std::size_t(height);
    std::vector<bool> met(total, false);
    // An explicit stack in place of recursion keeps a zone of many cells from exhausting the call
    // stack.
    std::vector<std::size_t> stack;
    std::uint64_t zones = 0;
    for (std::size_t seed = 0; seed < total; ++seed) {
        if (cells[seed].border || met[seed]) {
            continue;
        }
        ZoneRecord zone;
        // Numbers start at 1 and follow the row-major order of each zone's first cell, which is
        // also why the seed cell gives firstX and firstY.
        zone.zone = static_cast<std::int32_t>(++zones);
        zone.firstX = zone.minX = zone.maxX = cells[seed].x;
        zone.firstY = zone.minY = zone.maxY = cells[seed].y;
        zone.color = cells[seed].color;
        // A cell is marked when it is pushed, not when it is popped; otherwise two neighbours
        // could both push it and its area would be counted twice.
        met[seed] = true;
        stack.push_back(seed);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            const std::int32_t x = cells[i].x;
            const std::int32_t y = cells[i].y;
            ++zone.area;
            zone.minX = std::min(zone.minX, x);
            zone.maxX = std::max(zone.maxX, x);
            zone.minY = std::min(zone.minY, y);
            zone.maxY = std::max(zone.maxY, y);
            auto reach = [&](std::size_t next) {
                if (!cells[next].border && !met[next]) {
                    met[next] = true;
                    stack.push_back(next);
                }
            };
            // The column checks keep the walk in its row: at x = 0, index i - 1 is the last cell
            // of the row above, not a neighbour.
            if (x > 0)
                reach(i - 1);
            if (x + 1 < width)
                reach(i + 1);
            if (y > 0)
                reach(i - std::size_t(width));
            if (y + 1 < height)
                reach(i + std::size_t(width));
        }
        visit(zone);
    }
    return zones;
}

// The viewer's way: the map of the picture counted with the seed, its cells'
// colours written as a PNG and its zones as the statistics.
void CountThroughTheMap(const fs::path& map, unsigned int seed, const fs::path& picture,
                        const fs::path& csv) {
    Orvo::Graphics::Image image(map.string(), u"Harita Dosyası");
    ASSERT_GT(image.GetWidth(), 0) << map;
    Orvo::Tessel::MemorySurface surface;
    Orvo::Tessel::Map cellMap(&image, &surface);
    Orvo::Tessel::MapZoneCounter counter(&cellMap);
    Orvo::Tessel::RandomZoneColors colours(seed);
    // The colour source has to be in place before CountZones, as the seed decides the colours that
    // are compared later.
    counter.SetColorSource(&colours);
    const std::int32_t zones = counter.CountZones();
    ASSERT_TRUE(counter.IsCountComplete());
    const MapCell* cells = cellMap.GetCells();
    const std::int32_t width = image.GetWidth();
    const std::int32_t height = image.GetHeight();
    Orvo::Output::WriteFailure failure;
    ASSERT_EQ(Orvo::Output::PngWriter::WriteFile(
                  picture.string(), width, height,
                  [&](std::int32_t y, std::uint8_t* rgb) {
                      const MapCell* cell = cells + std::size_t(y) * std::size_t(width);
                      for (std::int32_t x = 0; x < width; ++x, ++cell, rgb += 3) {
                          rgb[0] = cell->color.red;
                          rgb[1] = cell->color.green;
                          rgb[2] = cell->color.blue;
                      }
                  },
                  failure),
              Orvo::Output::PngWriter::Outcome::Written);
    Orvo::Count::StatisticsFile stats(csv.string());
    ASSERT_TRUE(stats.Open());
    std::uint64_t listed = 0;
    ASSERT_TRUE(stats.Append(
        map.string(),
        [&](const auto& visit) { return ForEachZoneOfCells(cells, width, height, visit); },
        listed));
    // Ties the walk above to the map's own counter: both must find the same number of zones.
    EXPECT_EQ(listed, static_cast<std::uint64_t>(zones));
    ASSERT_TRUE(stats.Commit());
}

// A 24-bit picture: light zones, black borders drawn by the shape.
enum class Shape { Voronoi, Noise, Diagonals };

void WriteRandomMap(const fs::path& path, std::mt19937& random, Shape shape, int width,
                    int height) {
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
    ASSERT_NE(bitmap, nullptr);
    std::vector<std::pair<int, int>> seeds;
    for (int i = 0; i < 40; ++i) {
        seeds.emplace_back(int(random() % width), int(random() % height));
    }
    auto nearest = [&](int x, int y) {
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < int(seeds.size()); ++i) {
            const long dx = x - seeds[i].first;
            const long dy = y - seeds[i].second;
            // The -1 stands for no seed looked at yet. The strict comparison leaves a tie with the
            // lower index, so equal distances always resolve the same way.
            if (bestDistance < 0 || dx * dx + dy * dy < bestDistance) {
                bestDistance = dx * dx + dy * dy;
                best = i;
            }
        }
        return best;
    };
    for (int y = 0; y < height; ++y) {
        // FreeImage stores the bottom row first, so row y from the top is scan line height - 1 -
        // y.
        BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x, line += 3) {
            bool black = false;
            switch (shape) {
                case Shape::Voronoi:
                    // A pixel is border when its right or lower neighbour belongs to another seed.
                    // At the right and bottom edges the clamp compares the pixel with itself, so
                    // the edge alone draws no border.
                    black = nearest(x, y) != nearest(std::min(x + 1, width - 1), y) ||
                            nearest(x, y) != nearest(x, std::min(y + 1, height - 1));
                    break;
                case Shape::Noise:
                    black = random() % 5 < 2;
                    break;
                case Shape::Diagonals:
                    // These lines touch only at corners, yet they part zones: a step left, right,
                    // up or down changes x + y by 1 and can't skip a multiple of 7. With x = 0 and
                    // y = 1 the second test gives 999 % 9 = 0, so that pixel is black.
                    black = (x + y) % 7 == 0 || (x - y + 1000) % 9 == 0;
                    break;
            }
            // Zone pixels of several light colours, and a few that are almost
            // black but not quite (1 in one channel).
            const BYTE value = black ? 0 : BYTE(random() % 50 == 0 ? 1 : 120 + random() % 100);
            line[FI_RGBA_RED] = value;
            line[FI_RGBA_GREEN] = black ? 0 : BYTE(value / 2);
            line[FI_RGBA_BLUE] = 0;
        }
    }
    ASSERT_TRUE(
        FreeImage_Save(FreeImage_GetFIFFromFilename(path.c_str()), bitmap, path.c_str(), 0));
    FreeImage_Unload(bitmap);
}

class MapPath : public ::testing::Test {
protected:
    // Runs before each test body, so the path is set before CountThroughTheMap makes its first
    // Image.
    void SetUp() override { Orvo::Graphics::SetImageDecoderPath(HALVORA_DECODE_PATH); }

    // Counts the map both ways and compares the files.
    void ExpectSameFiles(const fs::path& map, unsigned int seed) {
        SCOPED_TRACE(map.string() + ", seed " + std::to_string(seed));
        const fs::path viaMap = folder / "map.png";
        const fs::path viaMapCsv = folder / "map.csv";
        CountThroughTheMap(map, seed, viaMap, viaMapCsv);
        const fs::path viaTool = folder / "tool.png";
        const fs::path viaToolCsv = folder / "tool.csv";
        ASSERT_EQ(RunTool({"--seed", std::to_string(seed), "--output", viaTool.string(), "--stats",
                           viaToolCsv.string(), map.string()}),
                  0);
        const std::string picture = ReadFile(viaMap);
        const std::string csv = ReadFile(viaMapCsv);
        // Two unreadable files would both come back empty and compare equal; the minimum sizes
        // rule out such a pass.
        ASSERT_GT(picture.size(), 8u);
        ASSERT_GT(csv.size(), 70u);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents of both
        // files.
        EXPECT_TRUE(ReadFile(viaTool) == picture) << "the processed pictures differ";
        EXPECT_TRUE(ReadFile(viaToolCsv) == csv) << "the statistics differ";
    }

    HalvoraTest::TemporaryFolder temporary{"halvora-map-path"};
    // Refers into `temporary`, so it must stay declared after it: members are initialised in the
    // order of declaration.
    const fs::path& folder = temporary.path;
};

TEST_F(MapPath, TheSamplesGiveTheMapsBytes) {
    for (const auto& entry : fs::directory_iterator(HALVORA_SAMPLES_PATH)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".png" || extension == ".bmp" || extension == ".gif") {
            ExpectSameFiles(entry.path(), 7);
        }
    }
}

TEST_F(MapPath, RandomMapsGiveTheMapsBytes) {
    // One generator with a fixed seed feeds all six maps, so an extra draw anywhere changes every
    // map after it.
    std::mt19937 random(2026);
    int round = 0;
    for (Shape shape : {Shape::Voronoi, Shape::Noise, Shape::Diagonals}) {
        for (const char* extension : {".png", ".bmp"}) {
            const fs::path map = folder / ("random-" + std::to_string(round++) + extension);
            // Widths run from 40 to 339 and heights from 30 to 229.
            WriteRandomMap(map, random, shape, 40 + int(random() % 300), 30 + int(random() % 200));
            ExpectSameFiles(map, static_cast<unsigned int>(random()));
        }
    }
}

}  // namespace

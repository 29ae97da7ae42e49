// halvora-count from the outside: what it makes from the zones' labels (the
// adjacency, distinct colours, the label image), a black threshold, and
// gaps closed in broken lines.
#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CountToolSupport.h"
#include "support/OutlineFiles.h"
#include "support/ReferenceLabeller.h"
#include "support/TemporaryFolder.h"

namespace CountToolTest {
namespace {

// Pairs of zones that face each other across a border: a border pixel with
// both among its eight neighbours; value: the number of such border pixels.
std::map<std::pair<int, int>, int> ReferencePairs(const Picture& picture,
                                                  const std::vector<int>& labels) {
    std::map<std::pair<int, int>, int> pairs;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (labels[std::size_t(y) * picture.width + x] != 0) {
                continue;
            }
            std::set<int> around;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < picture.width && ny < picture.height &&
                        labels[std::size_t(ny) * picture.width + nx] != 0) {
                        around.insert(labels[std::size_t(ny) * picture.width + nx]);
                    }
                }
            }
            for (int a : around) {
                for (int b : around) {
                    if (a < b) {
                        ++pairs[{a, b}];
                    }
                }
            }
        }
    }
    return pairs;
}

TEST_F(CountTool, AdjacencyListsEveryNeighbouringPairWithItsBorderLength) {
    // A 2 x 2 grid: the crossing touches all four zones, so the diagonal
    // pairs meet there over one cell; the others share a line of three.
    const std::vector<std::string> grid = {"..#..", "..#..", "#####", "..#..", "..#.."};
    // A ring inside the outer zone, and a corner zone that touches the outer
    // one only across a diagonal line.
    const std::vector<std::string> rings = {
        ".......#.",  //
        ".#####..#",  //
        ".#...#...",  //
        ".#.#.#...",  //
        ".#...#...",  //
        ".#####...",
    };
    fs::path a = Map("grid.png", grid);
    fs::path b = Map("rings.bmp", rings);
    fs::path csv = folder / "pairs.csv";
    ToolRun run = Count({"-j", "2", "--adjacency", csv.string(), a.string(), b.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected = "file,zone,neighbour,border_cells\n";
    for (const auto& [x, y, n] : std::vector<std::tuple<int, int, int>>{
             {1, 2, 3}, {1, 3, 3}, {1, 4, 1}, {2, 3, 1}, {2, 4, 3}, {3, 4, 3}}) {
        expected += a.string() + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(n) + "\n";
    }
    int zones = 0;
    const Picture ringPicture = FromRows(rings);
    const std::map<std::pair<int, int>, int> ringPairs =
        ReferencePairs(ringPicture, LabelZones(ringPicture, zones));
    ASSERT_EQ(zones, 3);
    ASSERT_EQ(ringPairs.size(), 2u);  // outer-corner, outer-inner
    for (const auto& [pair, length] : ringPairs) {
        expected += b.string() + "," + std::to_string(pair.first) + "," +
                    std::to_string(pair.second) + "," + std::to_string(length) + "\n";
    }
    EXPECT_EQ(ReadFile(csv), expected);
    EXPECT_EQ(run.out, a.string() + "\t4\n" + b.string() + "\t3\n");
}

// The zones of a map and their neighbours, from the reference labelling.
struct ZoneGraph {
    std::vector<int> labels;
    int zones = 0;
    std::map<std::pair<int, int>, int> pairs;
};

ZoneGraph GraphOf(const Picture& picture) {
    ZoneGraph graph;
    graph.labels = LabelZones(picture, graph.zones);
    graph.pairs = ReferencePairs(picture, graph.labels);
    return graph;
}

// Zones facing each other across a line three cells wide (as thick as the
// 12-zone sample's lines) are neighbours for the colouring too; the label
// image written beside keeps the lines as counted.
TEST_F(CountTool, DistinctColoursTellZonesApartAcrossThickLines) {
    const std::string split = "....###....";
    const std::string line = "###########";
    const std::vector<std::string> rows = {split, split, split, split, line, line,
                                           line,  split, split, split, split};
    fs::path map = Map("thick.png", rows);
    const fs::path out = folder / "thick.zones.png";
    const fs::path labels = folder / "thick.tif";
    ToolRun run = Count({"--colours", "distinct", "--output", out.string(), "--labels",
                         labels.string(), map.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, map.string() + "\t4\n");
    const Picture written = ReadPicture(out);
    const Rgb topLeft = written.At(0, 0);
    const Rgb topRight = written.At(10, 0);
    const Rgb bottomLeft = written.At(0, 10);
    const Rgb bottomRight = written.At(10, 10);
    EXPECT_NE(topLeft, topRight);
    EXPECT_NE(topLeft, bottomLeft);
    EXPECT_NE(topRight, bottomRight);
    EXPECT_NE(bottomLeft, bottomRight);
    EXPECT_EQ(written.At(5, 5), Rgb{});  // the line stays black, all three cells of it
    EXPECT_EQ(written.At(4, 0), Rgb{});
}

TEST_F(CountTool, DistinctColoursTellEveryNeighbourApartAndChangeNothingElse) {
    const std::vector<std::vector<std::string>> maps = {
        GridRows(12, 9),
        {"...#......#...", "....#....#....", ".....#..#.....", "##############", ".....#..#.....",
         "....#....#....", "...#......#..."},
    };
    for (std::size_t m = 0; m < maps.size(); ++m) {
        SCOPED_TRACE("map " + std::to_string(m));
        fs::path map = Map("map" + std::to_string(m) + ".png", maps[m]);
        auto count = [&](const std::string& colours, const std::string& name) {
            ToolRun run =
                Count({"--colours", colours, "--output", (folder / (name + ".png")).string(),
                       "--stats", (folder / (name + ".csv")).string(), map.string()});
            EXPECT_EQ(run.status, 0) << run.err;
            return run.out;
        };
        const std::string distinctLine = count("distinct", "d1");
        EXPECT_EQ(count("random", "r"), distinctLine);
        // Nothing random: a second run gives the same picture.
        count("distinct", "d2");
        EXPECT_EQ(ReadFile(folder / "d1.png"), ReadFile(folder / "d2.png"));

        const Picture source = FromRows(maps[m]);
        const ZoneGraph graph = GraphOf(source);
        const Picture written = ReadPicture(folder / "d1.png");
        ASSERT_EQ(written.width, source.width);
        std::map<int, Rgb> colourOf;
        for (std::size_t i = 0; i < graph.labels.size(); ++i) {
            const Rgb& colour = written.pixels[i];
            if (graph.labels[i] == 0) {
                EXPECT_EQ(colour, Rgb{});
                continue;
            }
            auto [it, first] = colourOf.emplace(graph.labels[i], colour);
            EXPECT_EQ(it->second, colour) << "zone " << graph.labels[i] << " has two colours";
            // Light: far from the black of the borders.
            EXPECT_GT(colour.red + colour.green + colour.blue, 300);
        }
        ASSERT_EQ(int(colourOf.size()), graph.zones);
        ASSERT_FALSE(graph.pairs.empty());
        std::set<Rgb> used;
        for (const auto& [pair, length] : graph.pairs) {
            EXPECT_NE(colourOf[pair.first], colourOf[pair.second])
                << "neighbours " << pair.first << " and " << pair.second;
        }
        for (const auto& [zone, colour] : colourOf) {
            used.insert(colour);
        }
        EXPECT_LE(used.size(), 6u);
        // The statistics differ only in the colour columns.
        auto withoutColours = [](const std::string& text) {
            return std::regex_replace(text, std::regex(",[0-9]+,[0-9]+,[0-9]+\n"), "\n");
        };
        EXPECT_EQ(withoutColours(ReadFile(folder / "d1.csv")),
                  withoutColours(ReadFile(folder / "r.csv")));
    }
}

TEST_F(CountTool, LabelsHoldTheZoneOfEveryPixel) {
    const std::vector<std::string> rows = {"..#....", ".#..b..", "#..####", "...#.#.", "...#.#."};
    fs::path map = Map("labels.bmp", rows);
    fs::path tif = folder / "labels.tif";
    ToolRun run = Count({"--labels", tif.string(), map.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    FIBITMAP* bitmap = FreeImage_Load(FIF_TIFF, tif.c_str(), 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_UINT32);
    int zones = 0;
    const std::vector<int> expected = LabelZones(FromRows(rows), zones);
    EXPECT_EQ(zones, 4);
    std::vector<int> labels;
    const int width = int(FreeImage_GetWidth(bitmap));
    const int height = int(FreeImage_GetHeight(bitmap));
    for (int y = 0; y < height; ++y) {
        const auto* line =
            reinterpret_cast<const std::uint32_t*>(FreeImage_GetScanLine(bitmap, height - 1 - y));
        labels.insert(labels.end(), line, line + width);
    }
    FreeImage_Unload(bitmap);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(labels, expected);
}

TEST_F(CountTool, ABlackThresholdCountsMapsWhoseLinesAreNotQuiteBlack) {
    // Four zones drawn with near-black lines, as JPEG leaves them.
    const std::vector<std::string> rows = {"...d...", "...d...", "ddddddd", "...d...", "...d..."};
    fs::path map = Map("jpeg-like.png", rows);
    fs::path output = folder / "out.png";
    ToolRun exact = Count({"--check", map.string()});
    ASSERT_EQ(exact.status, 0) << exact.err;
    EXPECT_EQ(exact.out, map.string() + "\t1\n" + map.string() +
                             "\tcheck: count may be wrong: 11 dark pixels not taken as borders, "
                             "one zone holds 100.0% of a blurred picture; 11 near-black pixels "
                             "that are not borders (lines may "
                             "leak: try --black-threshold 32); 0 one-cell zones; 1 zone touches "
                             "the edge; the largest zone, 1, has 35 cells (100.0% of the "
                             "picture)\n");
    ToolRun tolerant =
        Count({"--check", "--black-threshold", "32", "--output", output.string(), map.string()});
    ASSERT_EQ(tolerant.status, 0) << tolerant.err;
    EXPECT_EQ(tolerant.out, map.string() + "\t4\n" + map.string() +
                                "\tcheck: count looks right; 0 near-black pixels that are not "
                                "borders; 0 one-cell "
                                "zones; 4 zones touch the edge; the largest zone, 1, has 6 cells "
                                "(17.1% of the picture)\n");
    // The lines taken as borders are written black.
    const Picture written = ReadPicture(output);
    ASSERT_EQ(written.width, 7);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(written.IsBlack(x, y), rows[y][x] == 'd') << x << "," << y;
        }
    }
    // Just below the lines' darkest channel, they stay zone pixels.
    ToolRun below = Count({"--black-threshold", "27", "--json", map.string()});
    EXPECT_NE(below.out.find("\"zones\":1,\"border_rule\":\"threshold\",\"black_threshold\":27,"
                             "\"doubtful\":true,\"doubts\":[{\"reason\":\"near_black_pixels\","
                             "\"figure\":11},{\"reason\":\"largest_zone\",\"figure\":1.000000}],"
                             "\"near_black_pixels\":11,"),
              std::string::npos)
        << below.out;
}

// A wall down the middle with a gap of two pixels, and on its left a line
// from the edge that stops five pixels short of it.
std::vector<std::string> BrokenWalls() {
    std::vector<std::string> rows(21, std::string(21, '.'));
    for (int y = 0; y < 21; ++y) {
        if (y != 5 && y != 6) {
            rows[y][10] = '#';
        }
    }
    for (int x = 0; x < 4; ++x) {
        rows[15][x] = '#';
    }
    rows[15][9] = '#';
    return rows;
}

// --close-gaps bridges the narrow gap and only it: the bridge is listed,
// drawn in its own colour and counted; the wide gap stays open and makes the
// count doubtful. Without it, nothing changes.
TEST_F(CountTool, CloseGapsBridgesNarrowGapsAndShowsEveryBridge) {
    fs::path map = Map("broken.png", BrokenWalls());
    fs::path csv = folder / "bridges.csv";
    fs::path output = folder / "bridged.png";
    ToolRun bridged = Count({"--json", "--close-gaps", "3", "--bridges", csv.string(), "--output",
                             output.string(), map.string()});
    ASSERT_EQ(bridged.status, 0) << bridged.err;
    EXPECT_NE(bridged.out.find("\"zones\":2,"), std::string::npos) << bridged.out;
    EXPECT_NE(bridged.out.find("\"doubtful\":true,\"doubts\":[{\"reason\":\"line_ends\","
                               "\"figure\":1}],\"bridges\":1,"),
              std::string::npos)
        << bridged.out;
    EXPECT_EQ(ReadFile(csv),
              "file,x1,y1,x2,y2,zone_a,zone_b\n" + map.string() + ",10,5,10,6,1,2\n");
    const Picture written = ReadPicture(output);
    ASSERT_EQ(written.width, 21);
    const Rgb magenta{255, 0, 255};
    const std::vector<std::string> rows = BrokenWalls();
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const bool bridge = x == 10 && (y == 5 || y == 6);
            EXPECT_EQ(written.At(x, y) == magenta, bridge) << x << "," << y;
            EXPECT_EQ(written.IsBlack(x, y), rows[y][x] == '#') << x << "," << y;
        }
    }

    // A narrower setting leaves both gaps; the facing ends of the first are
    // doubts of their own.
    ToolRun narrow = Count({"--json", "--close-gaps", "1", map.string()});
    ASSERT_EQ(narrow.status, 0) << narrow.err;
    EXPECT_NE(narrow.out.find("\"zones\":1,"), std::string::npos) << narrow.out;
    EXPECT_NE(narrow.out.find("{\"reason\":\"line_ends\",\"figure\":2}],\"bridges\":0,"),
              std::string::npos)
        << narrow.out;

    ToolRun checked = Count({"--check", "--close-gaps", "3", map.string()});
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.Lines().size(), 2u) << checked.out;
    EXPECT_NE(checked.out.find("\tcheck: count may be wrong: 1 border line ends in the open; 1 gap "
                               "closed by bridges; 0 near-black"),
              std::string::npos)
        << checked.out;

    // Off by default: the count and the record are as ever.
    ToolRun plain = Count({"--json", map.string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("\"zones\":1,"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("bridges"), std::string::npos) << plain.out;

    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--bridges", csv.string(), map.string()},
          std::vector<std::string>{"--close-gaps", "17", map.string()},
          std::vector<std::string>{"--close-gaps", "x", map.string()}}) {
        ToolRun refused = Count(wrong);
        EXPECT_EQ(refused.status, 2) << wrong[1];
        EXPECT_TRUE(refused.out.empty());
    }
}

}  // namespace
}  // namespace CountToolTest

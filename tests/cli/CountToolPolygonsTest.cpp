// halvora-count from the outside: the zones' outlines as GeoJSON and SVG.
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

// The features of an outline file and the cells each covers: every cell in
// at most one feature (0: none), as the checker's cover test reads them.
std::vector<std::uint32_t> CoveredCells(const std::vector<HalvoraTest::OutlineFeature>& features,
                                        int width, int height) {
    // Starts with each cell in no zone; the cell (x, y) sits at y * width + x, the row order the
    // caller indexes by.
    std::vector<std::uint32_t> covered(std::size_t(width) * height, 0);
    for (const auto& feature : features) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bool inside = false;
                for (const auto& polygon : feature.polygons) {
                    for (const auto& ring : polygon) {
                        // Even-odd rule: each ring around the cell flips the answer. In the map
                        // with a hole, the centre cell (2, 2) lies inside both the outer ring and
                        // the hole's, so it goes false, true, false and stays uncovered.
                        inside = inside != HalvoraTest::OutlineCheckDetail::CellInside(ring, x, y);
                    }
                }
                if (inside) {
                    // Where two features claim one cell the later one wins, so an overlap does not
                    // show in this result; the caller sums the tiles' cell counts as well.
                    covered[std::size_t(y) * width + x] = feature.zone;
                }
            }
        }
    }
    return covered;
}

// --polygons: a feature per zone, numbered, sized and coloured as --stats
// says, its outline valid and exactly its cells; the SVG the same paths;
// --seamless: the zones tile the picture and keep their own cells.
TEST_F(CountTool, PolygonsReadBackValidNumberedAsTheStatistics) {
    const std::vector<std::vector<std::string>> maps = {
        ThreeZones,
        {"#####", "#...#", "#.#.#", "#...#", "#####"},            // a hole
        {"...#", ".#.#", "..##", "...."},                         // touching itself at a corner
        {".#.#", "#.#.", ".#.#"},                                 // one-cell zones
        {"..###..", "..###..", "#######", "..###..", "..###.."},  // thick lines
    };
    for (std::size_t m = 0; m < maps.size(); ++m) {
        SCOPED_TRACE("map " + std::to_string(m));
        const Picture picture = FromRows(maps[m]);
        const fs::path map = Map("map" + std::to_string(m) + ".png", maps[m]);
        int zones = 0;
        const std::vector<int> reference = LabelZones(picture, zones);
        const std::vector<std::uint32_t> labels(reference.begin(), reference.end());
        const fs::path json = folder / "zones.geojson";
        const fs::path svg = folder / "zones.svg";
        const fs::path stats = folder / "zones.csv";
        // The seed is fixed so that the SVG run below, given the same one, can be held against
        // these colours.
        ToolRun run = Count(
            {"--seed", "5", "--polygons", json.string(), "--stats", stats.string(), map.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto features =
            HalvoraTest::ReadGeoJsonFeatures(HalvoraTest::JsonReader::Read(ReadFile(json)));
        ASSERT_EQ(features.size(), std::size_t(zones));
        EXPECT_EQ(HalvoraTest::CheckOutlines(features, labels, picture.width, picture.height), "");
        // Each statistics row: zone, area and colour as the feature has them.
        const HalvoraTest::JsonValue collection = HalvoraTest::JsonReader::Read(ReadFile(json));
        std::istringstream rows(ReadFile(stats));
        std::string row;
        // Drops the heading row; from here on rows and features are read in step, so both must
        // come in the same order.
        std::getline(rows, row);
        for (const auto& feature : collection["features"].items) {
            ASSERT_TRUE(std::getline(rows, row));
            std::vector<std::string> fields;
            std::stringstream cut(row);
            for (std::string field; std::getline(cut, field, ',');) {
                fields.push_back(field);
            }
            ASSERT_EQ(fields.size(), 12u) << row;
            // Room for '#', six hex digits and the closing zero: 255, 128, 0 gives "#ff8000".
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%02x%02x%02x", std::stoi(fields[9]),
                          std::stoi(fields[10]), std::stoi(fields[11]));
            EXPECT_EQ(feature["properties"]["zone"].number, std::stod(fields[1])) << row;
            EXPECT_EQ(feature["properties"]["cells"].number, std::stod(fields[4])) << row;
            EXPECT_EQ(feature["properties"]["colour"].text, colour) << row;
            // The statistics give the last column inside the zone, the box the edge after it: a
            // zone over columns 1 to 3 has 3 in its row and 4 in its box.
            EXPECT_EQ(feature["bbox"].items[2].number, std::stod(fields[7]) + 1) << row;
        }

        run = Count({"--seed", "5", "--polygons", svg.string(), map.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto paths = HalvoraTest::ReadSvgPaths(ReadFile(svg));
        // Stops the test on a different count, since the loop below uses the path's index to pick
        // the feature.
        ASSERT_EQ(paths.size(), std::size_t(zones));
        for (std::size_t z = 0; z < paths.size(); ++z) {
            EXPECT_EQ(paths[z].fill, collection["features"].items[z]["properties"]["colour"].text);
        }

        run = Count({"--seamless", "--polygons", json.string(), map.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto tiles =
            HalvoraTest::ReadGeoJsonFeatures(HalvoraTest::JsonReader::Read(ReadFile(json)));
        ASSERT_EQ(tiles.size(), std::size_t(zones));
        // Summed apart from the cover: in the 5 x 5 map with a hole the only zone has 8 cells of
        // its own, but its seamless tile must count all 25.
        std::uint64_t cells = 0;
        for (const auto& tile : tiles) {
            cells += tile.cells;
        }
        const std::vector<std::uint32_t> covered =
            CoveredCells(tiles, picture.width, picture.height);
        // Without a zone there would be no tile to fill the picture, and the sum would be 0.
        if (zones > 0) {
            EXPECT_EQ(cells, std::uint64_t(picture.width) * picture.height);
            for (std::size_t i = 0; i < covered.size(); ++i) {
                EXPECT_NE(covered[i], 0u) << "cell " << i << " in no zone";
                // Label 0 is a border cell, which may go to any zone; only cells that already had
                // a zone must keep it.
                if (labels[i] != 0) {
                    EXPECT_EQ(covered[i], labels[i]) << "cell " << i << " changed zone";
                }
            }
        }
        // Checked against the tiles' own cover, as the reference labels still hold 0 at the
        // borders that the tiles now fill.
        EXPECT_EQ(HalvoraTest::CheckOutlines(tiles, covered, picture.width, picture.height, false),
                  "");
    }
}

TEST_F(CountTool, PolygonsThatCannotBeWrittenFailTheInputWithTheReason) {
    const fs::path a = Map("a.png", ThreeZones);
    // The folder "missing" is never created, so opening the file for writing fails with the
    // system's reason quoted below.
    const fs::path target = folder / "missing" / "zones.geojson";
    ToolRun run = Count({"--polygons", target.string(), a.string()});
    EXPECT_EQ(run.status, 1);
    // The map itself can be counted, yet no result may be printed once its outlines fail.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, a.string() + ": halvora-count: cannot write the zone outlines to " +
                           target.string() + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace CountToolTest

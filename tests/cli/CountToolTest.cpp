// halvora-count from the outside, its everyday use: counts and records,
// the processed picture and statistics, seeds, failures, usage, help, many
// files at once. The drawn maps and the way the tool is run are in
// CountToolSupport.h.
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

// The drawn maps are written as picture files and go to one run of the tool, so the counts and the
// order of the lines are checked together. Lines are matched to cases by position, and the
// expected standard error names files 0 and 6 by index, so inserting a case before them means
// changing those indices.
TEST_F(CountTool, CountsKnownMapsOneLinePerFile) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int zones;
    };
    // Cells join through shared sides, whatever their colours. checker.bmp has six white cells
    // that meet at corners alone, hence 6; the white ring of 8 cells around a black centre is 1;
    // in colours.png red and green join into one zone, and the blue and white cells under the
    // black row form the second. An entirely black map counts as 0 and is still a success.
    const Case cases[] = {
        {"three.png", ThreeZones, 3},
        {"blank.png", {"....", "....", "...."}, 1},
        {"black.png", {"###", "###"}, 0},
        {"checker.bmp", {".#.#", "#.#.", ".#.#"}, 6},
        {"grid.png", {"..#..#..", "..#..#..", "########", "..#..#..", "..#..#.."}, 6},
        {"ring.png", {"#####", "#...#", "#.#.#", "#...#", "#####"}, 1},
        {"colours.png", {"rrgg", "rrgg", "####", "bb.."}, 2},
    };
    std::vector<std::string> arguments;
    for (const Case& c : cases) {
        arguments.push_back(Map(c.name, c.rows).string());
    }
    ToolRun run = Count(arguments);
    // The share is taken of the whole picture, black included: the red and green zone of
    // colours.png has 8 of 16 pixels, hence 50.0% below. No line is expected for checker.bmp
    // although its six zones are one cell each, as it has no dark pixels other than black.
    EXPECT_EQ(run.status, 0) << run.err;
    // The two maps with near-black pixels (0,0,1) are counted, and their
    // counts said to be doubtful on standard error.
    EXPECT_EQ(run.err, arguments[0] +
                           ": count may be wrong: 1 dark pixel not taken as a border, 1 speck "
                           "of at most 3 cells counted as a zone\n" +
                           arguments[6] +
                           ": count may be wrong: 2 dark pixels not taken as borders, one zone "
                           "holds 50.0% of a blurred picture\n");
    std::vector<std::string> lines = run.Lines();
    // The loop below indexes arguments and cases by line number, so a surplus line has to end the
    // test here.
    ASSERT_EQ(lines.size(), std::size(cases)) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], arguments[i] + "\t" + std::to_string(cases[i].zones));
    }
}

// The record is checked by searching for exact fragments, since the stage times vary and rule out
// comparing the whole line. The fragments span neighbouring keys, so they fix the order of those
// keys as well as their values.
TEST_F(CountTool, JsonGivesSizeZonesAndStageTimesWithEscapedNames) {
    // A name with a quote, a backslash, a tab and Turkish letters.
    fs::path map = Map("harita \"ğüşİöç\"\\\t1.png", ThreeZones);
    fs::path output = folder / "out.png";
    ToolRun run = Count({"--json", "--output", output.string(), map.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = run.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // The name as JSON must show it: the quotes and the backslash gain a backslash, the tab
    // becomes a backslash and a t, and the Turkish letters stay unescaped. The literal is escaped
    // once more for C++, so four backslashes there are two in the output.
    std::string escapedName = (folder / "harita \\\"ğüşİöç\\\"\\\\\\t1.png").string();
    EXPECT_NE(line.find("{\"file\":\"" + escapedName + "\","), std::string::npos) << line;
    EXPECT_NE(line.find("\"width\":7,\"height\":5,\"zones\":3,\"border_rule\":\"exact\","
                        "\"black_threshold\":0,"),
              std::string::npos)
        << line;
    // The verdict: the near-black pixel, and the corner zone of 3 cells in a
    // picture that has dark pixels that are not black.
    EXPECT_NE(line.find("\"doubtful\":true,\"doubts\":[{\"reason\":\"near_black_pixels\","
                        "\"figure\":1},{\"reason\":\"specks\",\"figure\":1}],"),
              std::string::npos)
        << line;
    // The diagnosis: the blue 0,0,1 pixel is near black but no border, every
    // zone touches the edge, the middle zone (17 of 35 cells) is the largest.
    // No threshold is suggested: under 32 the pixel is a lone dot, the count
    // the same and the speck still there.
    EXPECT_NE(line.find("\"near_black_pixels\":1,\"one_cell_zones\":0,\"edge_zones\":3,"
                        "\"largest_zone\":2,\"largest_zone_cells\":17,"
                        "\"largest_zone_share\":0.485714,\"suggested_black_threshold\":null,"),
              std::string::npos)
        << line;
    // The values differ from run to run, so just their form is checked: three decimals, then a
    // comma or the closing brace, which lets a key stand anywhere in the record.
    for (const char* key : {"load_ms", "count_ms", "colour_ms", "write_ms"}) {
        std::regex number(std::string("\"") + key + "\":[0-9]+\\.[0-9]{3}[,}]");
        EXPECT_TRUE(std::regex_search(line, number)) << key << " in " << line;
    }
    EXPECT_EQ(line.back(), '}');
    EXPECT_EQ(line.find_first_of("\t\n"), std::string::npos);

    // Without an output there is no write time.
    ToolRun plain = Count({"--json", map.string()});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.find("write_ms"), std::string::npos) << plain.out;

    // A failed file is an object with the core's message.
    ToolRun failed = Count({"--json", (folder / "yok\n.png").string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out,
              "{\"file\":\"" + (folder / "yok\\n.png").string() +
                  "\",\"error\":\"Resim Yükleme Hatası: Resim dosyası bulunamadı!\"}\n");
}

// The written picture is compared with a reference labelling that does not come from the tool, and
// then the statistics with the written picture. Grouping the painted colours by reference label
// reveals a zone painted in more than one colour.
TEST_F(CountTool, OutputKeepsBordersBlackAndGivesEachZoneOneColour) {
    // A few zones (a palette picture) and 600 zones (more colours than a
    // palette holds).
    const std::vector<std::vector<std::string>> maps = {
        {"....#.....#", "....#.....#", "#####..g..#", "..#...#####", "..#..#.....", "..#.#..rr..",
         ".....#....."},
        GridRows(30, 20),
    };
    // GridRows(30, 20) draws 90 x 60 pixels in blocks of 3 x 3, each a white 2 x 2 zone with black
    // to its right and below, which makes 30 * 20 = 600 zones.
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const std::vector<std::string>& rows = maps[m];
        fs::path map = Map("zones" + std::to_string(m) + ".png", rows);
        fs::path output = folder / ("zones" + std::to_string(m) + ".out.png");
        fs::path csv = folder / ("zones" + std::to_string(m) + ".csv");
        ToolRun run = Count({"--output", output.string(), "--stats", csv.string(), map.string()});
        ASSERT_EQ(run.status, 0) << run.err;

        Picture source = FromRows(rows);
        int zones = 0;
        std::vector<int> labels = LabelZones(source, zones);
        EXPECT_EQ(run.out, map.string() + "\t" + std::to_string(zones) + "\n");
        Picture written = ReadPicture(output);
        // ReadPicture returns a 0 x 0 picture when the file cannot be loaded. Stopping on a wrong
        // size keeps the loops below from indexing past its pixels.
        ASSERT_EQ(written.width, source.width);
        ASSERT_EQ(written.height, source.height);
        std::map<int, std::set<Rgb>> coloursOfZone;
        std::set<Rgb> allColours;
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) {
                if (source.IsBlack(x, y)) {
                    EXPECT_TRUE(written.IsBlack(x, y)) << x << "," << y;
                } else {
                    const Rgb& colour = written.At(x, y);
                    coloursOfZone[labels[std::size_t(y) * source.width + x]].insert(colour);
                    allColours.insert(colour);
                    // Zone colours have no channel at 255.
                    EXPECT_TRUE(colour.red < 255 && colour.green < 255 && colour.blue < 255);
                }
            }
        }
        ASSERT_EQ(int(coloursOfZone.size()), zones);
        for (const auto& [zone, colours] : coloursOfZone) {
            EXPECT_EQ(colours.size(), 1u) << "zone " << zone;
        }
        // Zones may share a colour here, so the test does not ask for 600 different ones. More
        // than 256 is what an 8-bit palette cannot hold, so passing means the picture was not
        // squeezed into one.
        if (zones == 600) {
            EXPECT_GT(allColours.size(), 256u);
        }
        // Each zone is painted in the colour its cells have in the map.
        std::istringstream stats(ReadFile(csv));
        std::string line;
        // Skips the header, whose text is checked in the next test.
        std::getline(stats, line);
        int rowsRead = 0;
        while (std::getline(stats, line)) {
            int zone, x, y, area, minX, minY, maxX, maxY, red, green, blue;
            const std::string prefix = map.string() + ",";
            // The name is matched and skipped as a whole, so that sscanf starts at the zone
            // number. A line without the prefix has to stop the test, because the offset could lie
            // beyond its end.
            ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
            ASSERT_EQ(
                std::sscanf(line.c_str() + prefix.size(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &zone,
                            &x, &y, &area, &minX, &minY, &maxX, &maxY, &red, &green, &blue),
                11);
            EXPECT_EQ(written.At(x, y), (Rgb{red, green, blue})) << line;
            ++rowsRead;
        }
        // Without this tally an empty statistics file would pass, as the loop would not run at
        // all.
        EXPECT_EQ(rowsRead, zones);
    }
}

// Recomputes the figures of each row from the reference labels. The map has two zones: 6 cells at
// the upper left, and 26 cells that wind from the upper right along the bottom to the left edge.
// The second row must begin 2,4,0,26,0,0,7,5: its first cell is at x 4 while its box starts at x
// 0, so confusing the first cell with the box's corner would show.
TEST_F(CountTool, StatsGiveOneExactRowPerZoneInCountingOrder) {
    const std::vector<std::string> rows = {
        "...#....", "...#.##.", "####.#..", "..#..#..", "..#####.", "........",
    };
    fs::path map = Map("stats.png", rows);
    fs::path csv = folder / "stats.csv";
    fs::path output = folder / "stats.out.png";
    ToolRun run =
        Count({"--seed", "5", "--stats", csv.string(), "--output", output.string(), map.string()});
    ASSERT_EQ(run.status, 0) << run.err;

    Picture source = FromRows(rows);
    int zones = 0;
    std::vector<int> labels = LabelZones(source, zones);
    Picture written = ReadPicture(output);
    std::istringstream text(ReadFile(csv));
    std::string header;
    std::getline(text, header);
    EXPECT_EQ(header, "file,zone,first_x,first_y,area,min_x,min_y,max_x,max_y,red,green,blue");
    int rowsRead = 0;
    long totalArea = 0;
    for (std::string line; std::getline(text, line);) {
        ASSERT_EQ(line.rfind(map.string() + ",", 0), 0u) << line;
        line.erase(0, map.string().size() + 1);
        // With the name and its comma removed, 11 unsigned numbers remain: v[0] is the zone, v[1]
        // and v[2] the first cell, v[3] the area, v[4] to v[7] the box and v[8] to v[10] the
        // colour. The pattern must hold before the fields are converted and indexed below.
        ASSERT_TRUE(std::regex_match(line, std::regex("[0-9]+(,[0-9]+){10}"))) << line;
        std::vector<long> v;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            v.push_back(std::stol(field));
        }
        ++rowsRead;
        int zone = int(v[0]);
        // Rows must be numbered 1, 2 and so on without gaps, which is also how the reference
        // numbers its zones, so the two can be compared directly.
        EXPECT_EQ(zone, rowsRead);
        // The first cell is this zone's first pixel in row-major order.
        int first = int(v[2]) * source.width + int(v[1]);
        ASSERT_EQ(labels[first], zone) << line;
        for (int i = 0; i < first; ++i) {
            EXPECT_NE(labels[i], zone);
        }
        long area = 0;
        // The starting values lie outside the picture on the far side, so the zone's first cell
        // replaces all four. In the loop, i % width is a cell's x and i / width its y.
        int minX = source.width, minY = source.height, maxX = -1, maxY = -1;
        for (int i = 0; i < int(labels.size()); ++i) {
            if (labels[i] == zone) {
                ++area;
                minX = std::min(minX, i % source.width);
                maxX = std::max(maxX, i % source.width);
                minY = std::min(minY, i / source.width);
                maxY = std::max(maxY, i / source.width);
            }
        }
        EXPECT_EQ(v[3], area) << line;
        EXPECT_EQ((std::vector<long>{v[4], v[5], v[6], v[7]}),
                  (std::vector<long>{minX, minY, maxX, maxY}));
        // The colour is the zone's colour in the written picture.
        const Rgb& painted = written.At(int(v[1]), int(v[2]));
        EXPECT_EQ((Rgb{int(v[8]), int(v[9]), int(v[10])}), painted) << line;
        totalArea += v[3];
    }
    // The row count and the area sum show that no zone and no cell was left out: 6 + 26 = 32,
    // which is the 48 pixels less the 16 black ones.
    EXPECT_EQ(rowsRead, zones);
    long nonBorder = 0;
    for (const Rgb& pixel : source.pixels) {
        nonBorder += pixel == Rgb{} ? 0 : 1;
    }
    EXPECT_EQ(totalArea, nonBorder);
}

TEST_F(CountTool, SeedGivesTheSameColoursEveryTime) {
    fs::path map = Map("seed.png", {"..#..#..", "..#..#..", "########", "..#..#..", "..#..#.."});
    // Returns the output file's bytes, so the comparisons cover the encoded file and not just its
    // colours. It checks with EXPECT_EQ because GoogleTest's ASSERT macros work only in functions
    // that return void.
    auto picture = [&](const std::string& seed, const std::string& name) {
        fs::path output = folder / name;
        ToolRun run = Count({"--seed", seed, "--output", output.string(), map.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadFile(output);
    };
    std::string first = picture("42", "a.png");
    // ReadFile gives an empty string for a file that is not there, and two empty strings would
    // pass as the same picture.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(picture("42", "b.png"), first);
    // A tool that ignored the seed and painted the same way every time would pass the line above
    // but not this one.
    EXPECT_NE(picture("43", "c.png"), first);
}

TEST_F(CountTool, FailingFileIsReportedAndTheOthersAreStillCounted) {
    fs::path good1 = Map("good1.png", ThreeZones);
    fs::path missing = folder / "missing.png";
    fs::path notPicture = folder / "text.png";
    // The extension is that of a picture but the content is plain text, so this failure comes from
    // what is in the file and has a different message from the missing one.
    std::ofstream(notPicture) << "not a picture";
    fs::path good2 = Map("good2.bmp", {"..", "##", ".."});
    ToolRun run = Count({good1.string(), missing.string(), notPicture.string(), good2.string()});
    EXPECT_EQ(run.status, 1);
    // Both failures stand between the good files, so the line for good2.bmp shows that the run
    // went on after them. Failures leave no trace on standard output without --json, yet they turn
    // the exit status to 1.
    EXPECT_EQ(run.out, good1.string() + "\t3\n" + good2.string() + "\t2\n");
    // One line per failure, beginning with the file's name, after the
    // doubt about the first map (its near-black pixel).
    EXPECT_EQ(run.err, good1.string() +
                           ": count may be wrong: 1 dark pixel not taken as a border, 1 speck "
                           "of at most 3 cells counted as a zone\n" +
                           missing.string() +
                           ": Resim Yükleme Hatası: Resim dosyası bulunamadı!\n" +
                           notPicture.string() +
                           ": Resim Yükleme Hatası: Resim dosyası yüklenemedi!; Dosyanın içeriği "
                           "bir resim değil.\n");
}

TEST_F(CountTool, MaxMemoryRefusesALargerPictureBeforeDecodingIt) {
    // 1 MB holds a 300 x 300 picture's count decoded whole (8 bytes per
    // pixel), not a 400 x 400 one's; nor the 300 x 300 one's with distinct
    // colours, which need each pixel's zone and the zones' adjacency besides
    // (36 bytes).
    std::vector<std::string> small(300, std::string(300, '.'));
    // The sizes lie on either side of the limit: 300 * 300 * 8 = 720,000 bytes fit in 1 MB, 400 *
    // 400 * 8 = 1,280,000 do not, and neither do 300 * 300 * 36 = 3,240,000 for distinct colours.
    std::vector<std::string> large(400, std::string(400, '.'));
    fs::path smallMap = Map("small.png", small);
    fs::path largeMap = Map("large.png", large);
    ToolRun distinct = Count({"--max-memory", "1", "--colours", "distinct", smallMap.string()});
    EXPECT_EQ(distinct.status, 1);
    EXPECT_NE(distinct.err.find("Resim çok büyük: 300 x 300 piksel"), std::string::npos)
        << distinct.err;
    // Without --no-stream the maps would be read by rows and both would fit, as the streamed run
    // below shows.
    ToolRun run = Count({"--no-stream", "--max-memory", "1", smallMap.string(), largeMap.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, smallMap.string() + "\t1\n");
    EXPECT_EQ(run.err.rfind(largeMap.string() + ": Resim Yükleme Hatası: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Resim çok büyük: 400 x 400 piksel"), std::string::npos) << run.err;
    // The message's blank line is folded: the whole failure is one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("yüklenemedi!; Resim çok büyük"), std::string::npos) << run.err;
    // The same map succeeds without a limit, so the refusal above is due to --max-memory and not
    // to the picture.
    EXPECT_EQ(Count({"--no-stream", largeMap.string()}).status, 0);
    // Read a row at a time (the default for the count), the large map needs
    // memory for its rows only and fits.
    ToolRun streamed = Count({"--max-memory", "1", smallMap.string(), largeMap.string()});
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_EQ(streamed.out, smallMap.string() + "\t1\n" + largeMap.string() + "\t1\n");
    // Streamed, a picture too wide for the memory is refused before decoding.
    std::vector<std::string> wide(2, std::string(6000, '.'));
    // At 8 bytes per pixel these 12,000 pixels would come to just 96,000 bytes, so it is the width
    // of the rows that breaks the limit here, not the size of the picture.
    fs::path wideMap = Map("wide.png", wide);
    ToolRun tooWide = Count({"--stream", "--max-memory", "1", wideMap.string()});
    EXPECT_EQ(tooWide.status, 1);
    EXPECT_EQ(tooWide.out, "");
    EXPECT_NE(tooWide.err.find("Resim çok büyük: 6000 x 2 piksel"), std::string::npos)
        << tooWide.err;
}

// Neither of the two nested folders is created, so opening the export for writing fails, and the
// system's text for that error must end the message.
TEST_F(CountTool, ExportThatCannotBeWrittenFailsTheFile) {
    fs::path map = Map("map.png", ThreeZones);
    fs::path missingFolder = folder / "no" / "such";
    const std::vector<std::vector<std::string>> cases = {
        {"--output", (missingFolder / "out.png").string(), map.string()},
        {"--stats", (missingFolder / "stats.csv").string(), map.string()},
    };
    for (const auto& arguments : cases) {
        ToolRun run = Count(arguments);
        EXPECT_EQ(run.status, 1) << arguments[0];
        // The map itself can be counted, but its record must not appear when an export asked for
        // with it has failed.
        EXPECT_EQ(run.out, "") << arguments[0];
        // The compared text stops before the word for the kind of export, so that it fits both
        // cases.
        EXPECT_EQ(run.err.rfind(map.string() + ": halvora-count: cannot write the ", 0), 0u)
            << run.err;
        EXPECT_NE(run.err.find(missingFolder.string() + "/"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(": No such file or directory\n"), std::string::npos) << run.err;
    }
}

TEST_F(CountTool, ReadsFileNamesFromStandardInput) {
    fs::path a = Map("a.png", ThreeZones);
    fs::path b = Map("b b.png", {"...", "###", "..."});
    // The input mixes line forms: an empty line is passed over, the carriage return of a Windows
    // line end is not taken as part of the name, and a space inside a name is kept.
    ToolRun run = Count({"-"}, a.string() + "\n\n" + b.string() + "\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, a.string() + "\t3\n" + b.string() + "\t2\n");
}

// An input x.png is written as x.zones.png, with a number added while that name is taken. For
// a.png the plain name belongs to an input, so it becomes a-2.zones.png; a.zones.png becomes
// a.zones.zones.png; other/a.bmp finds both the plain name and a-2 taken and becomes
// a-3.zones.png.
TEST_F(CountTool, OutputDirNeverOverwritesAnInput) {
    fs::path a = Map("a.png", ThreeZones);
    // An input that has the name a.png's output would get, and a second
    // "a" from another folder.
    fs::path clash = Map("a.zones.png", {"...", "###", "..."});
    // The folder has to exist before Map saves a picture into it.
    fs::create_directory(folder / "other");
    fs::path otherA = Map("other/a.bmp", {"#.#"});
    std::string clashBefore = ReadFile(clash);
    // The output folder is the one that holds the inputs, which is what makes a clash of names
    // possible.
    ToolRun run = Count(
        {"--json", "--output-dir", folder.string(), a.string(), clash.string(), otherA.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(clash), clashBefore);
    for (const char* name : {"a-2.zones.png", "a.zones.zones.png", "a-3.zones.png"}) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
        EXPECT_NE(run.out.find("\"output\":\"" + (folder / name).string() + "\""),
                  std::string::npos)
            << run.out;
    }
    // The width tells whose picture this is: other/a.bmp is 3 pixels wide and a.png is 7.
    EXPECT_EQ(ReadPicture(folder / "a-3.zones.png").width, 3);
}

TEST_F(CountTool, UsageErrorsExitWithTwoAndCountNothing) {
    fs::path a = Map("a.png", ThreeZones);
    fs::path b = Map("b.png", ThreeZones);
    // The cases cover missing inputs and values, unknown options and words, numbers just out of
    // range (4294967296 is one more than 32 bits hold), single-file outputs given with two inputs,
    // options that exclude each other or are repeated, and outputs that would overwrite an input
    // or one another. The name geojson is refused because without a dot it is no extension.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--frobnicate", a.string()},
        {"--seed", "abc", a.string()},
        {"--seed", "-1", a.string()},
        {"--seed", "4294967296", a.string()},
        {"--seed"},
        {"--output", (folder / "o.png").string(), a.string(), b.string()},
        {"--output", a.string(), a.string()},
        {"--output", (folder / "o.png").string(), "--output-dir", folder.string(), a.string()},
        {"--stats", b.string(), a.string(), b.string()},
        {"--max-memory", "0", a.string()},
        {"--json"},
        {"--colours", "rainbow", a.string()},
        {"--colours"},
        {"--black-threshold", "255", a.string()},
        {"--black-threshold", "-1", a.string()},
        {"-j", "0", a.string()},
        {"-jx", a.string()},
        {"--jobs", "257", a.string()},
        {"--labels", (folder / "l.tif").string(), a.string(), b.string()},
        {"--adjacency", (folder / "o.png").string(), "--adjacency", (folder / "p.csv").string(),
         a.string()},
        {"--polygons", (folder / "o.txt").string(), a.string()},
        {"--polygons", (folder / "geojson").string(), a.string()},
        {"--polygons", (folder / "o.svg").string(), a.string(), b.string()},
        {"--polygons", (folder / "o.svg").string(), "--polygons", (folder / "p.svg").string(),
         a.string()},
        {"--seamless", a.string()},
        {"--polygons", a.string() + ".svg", "--output", a.string() + ".svg", a.string()},
    };
    // Some cases name a.png as an output, so its bytes are kept to show after the loop that it was
    // not touched.
    std::string before = ReadFile(a);
    for (const auto& arguments : cases) {
        ToolRun run = Count(arguments);
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += argument + " ";
        }
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        // A usage message starts with the tool's name, whereas the failure of a file starts with
        // the file's name.
        EXPECT_EQ(run.err.rfind("halvora-count: ", 0), 0u) << shown << run.err;
    }
    EXPECT_EQ(ReadFile(a), before);
    EXPECT_FALSE(fs::exists(folder / "o.png"));
}

TEST_F(CountTool, HelpNamesEveryOptionWithAnExample) {
    ToolRun run = Count({"--help"});
    EXPECT_EQ(run.status, 0);
    // The space after --output matters: without it the search would also be satisfied by
    // --output-dir.
    for (const char* option :
         {"--json", "--check", "--output ", "--output-dir", "--stats", "--adjacency", "--labels",
          "--polygons", "--seamless", "--colours", "--seed", "--black-threshold", "--jobs",
          "--max-memory", "--help", "Exit status", "Examples:"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST_F(CountTool, ProgressIsShownOnATerminalOnly) {
    fs::path a = Map("a.png", ThreeZones);
    fs::path b = Map("b.png", {"...", "###", "..."});
    // Redirected: nothing but records, and the doubt about the first map.
    ToolRun redirected = Count({a.string(), b.string()});
    EXPECT_EQ(redirected.err, a.string() +
                                  ": count may be wrong: 1 dark pixel not taken as a border, 1 "
                                  "speck of at most 3 cells counted as a zone\n");
    // On a terminal: the count and the current file, erased at the end.
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string device = ptsname(terminal);
    ToolRun run = Count({a.string(), b.string()}, "", device);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, a.string() + "\t3\n" + b.string() + "\t2\n");
    std::string shown;
    // Count has waited for the tool to end, so what it wrote is already in the terminal's buffer.
    // In non-blocking mode read hands that over and then returns a value not above 0, which ends
    // the loop instead of waiting for more.
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, std::size_t(n));
    }
    close(terminal);
    EXPECT_NE(shown.find("halvora-count: 0/2 done; "), std::string::npos) << shown;
    EXPECT_NE(shown.find("halvora-count: 1/2 done; "), std::string::npos) << shown;
    // The four bytes are a carriage return and the three-byte sequence that erases to the end of
    // the line, so no progress text is left behind.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
}

TEST_F(CountTool, VersionIsPrinted) {
    ToolRun run = Count({"--version"});
    EXPECT_EQ(run.status, 0);
    // The pattern has to match the entire output, and its dot does not match a newline, so exactly
    // one line may be printed.
    EXPECT_TRUE(std::regex_match(run.out, std::regex("halvora-count [0-9]+\\.[0-9]+.*\n")))
        << run.out;
}

// The same ten files are run with one job and with three, and the results must not differ in a
// single byte. The single-job run serves as the reference for records, messages, tables and
// pictures.
TEST_F(CountTool, FilesCountedAtOnceGiveTheSameRecordsAndFilesInInputOrder) {
    // Large maps first, so that later, smaller ones are done before them; a
    // file that fails in between.
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i) {
        // The sizes fall from 60 x 31 zones (180 x 93 pixels) to 12 x 7 zones (36 x 21 pixels).
        const int size = 60 - 6 * i;
        std::string name = "m";
        name += std::to_string(i);
        files.push_back(Map(name + ".png", GridRows(size, size / 2 + 1)).string());
        if (i == 4) {
            files.push_back((folder / "missing.png").string());
        }
    }
    // The number of jobs is part of the output names, so the second run does not overwrite what
    // the first one wrote. The fixed seed makes the colours, and with them the statistics and
    // pictures, comparable between the runs.
    auto run = [&](const std::string& jobs) {
        const fs::path out = folder / ("out" + jobs);
        std::vector<std::string> arguments = {
            "-j",           jobs,
            "--seed",       "3",
            "--stats",      (folder / ("stats" + jobs + ".csv")).string(),
            "--adjacency",  (folder / ("pairs" + jobs + ".csv")).string(),
            "--output-dir", out.string()};
        arguments.insert(arguments.end(), files.begin(), files.end());
        return Count(arguments);
    };
    const ToolRun one = run("1");
    const ToolRun three = run("3");
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(three.status, 1);
    // Nine records for ten files: the missing one shows up on standard error and in the exit
    // status.
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 9) << one.out;
    EXPECT_EQ(three.out, one.out);
    EXPECT_EQ(three.err, one.err);
    EXPECT_NE(one.err.find("missing.png: Resim Yükleme Hatası"), std::string::npos) << one.err;
    EXPECT_EQ(ReadFile(folder / "stats3.csv"), ReadFile(folder / "stats1.csv"));
    EXPECT_EQ(ReadFile(folder / "pairs3.csv"), ReadFile(folder / "pairs1.csv"));
    // Two missing or empty tables would compare as equal, so the reference must have a substantial
    // size. The check for empty pictures below has the same purpose.
    EXPECT_GT(ReadFile(folder / "pairs1.csv").size(), 10000u);
    for (int i = 0; i < 9; ++i) {
        std::string name = "m";
        name += std::to_string(i) + ".zones.png";
        const std::string picture = ReadFile(folder / "out1" / name);
        EXPECT_FALSE(picture.empty()) << name;
        EXPECT_EQ(ReadFile(folder / "out3" / name), picture) << name;
    }
}

// A file of several pages or frames: the first is counted, and the tool says
// so on standard error (the count stays on standard output).
TEST_F(CountTool, AFileOfSeveralPagesSaysOnlyTheFirstWasCounted) {
    // The pages differ in their counts, 3 and 2 zones, so the expected 3 shows that the first page
    // was counted, and not the second or both together.
    const fs::path first = Map("first.tif", ThreeZones);
    const fs::path second = Map("second.tif", {"...", "###", "..."});
    const fs::path pages = folder / "pages.tif";
    FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmap(FIF_TIFF, pages.c_str(), TRUE, FALSE, FALSE);
    ASSERT_NE(multi, nullptr);
    for (const fs::path& page : {first, second}) {
        FIBITMAP* bitmap = FreeImage_Load(FIF_TIFF, page.c_str());
        ASSERT_NE(bitmap, nullptr);
        FreeImage_AppendPage(multi, bitmap);
        // The loaded bitmap stays the caller's after it has been appended, so it is released here.
        FreeImage_Unload(bitmap);
    }
    // Closing writes the pages out to the file, so it must come before the tool is run.
    ASSERT_TRUE(FreeImage_CloseMultiBitmap(multi));

    // first.tif goes along as a file of one page, for which the message must not appear.
    const ToolRun run = Count({pages.string(), first.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Lines(),
              (std::vector<std::string>{pages.string() + "\t3", first.string() + "\t3"}));
    // Said once, for the file of several frames (the doubts of the map's
    // near-black pixel follow on their own lines).
    EXPECT_TRUE(run.err.starts_with(pages.string() +
                                    ": halvora-count: only the first of the file's 2 frames "
                                    "(pages, icon entries) was counted\n"))
        << run.err;
    EXPECT_EQ(run.err.find(first.string() + ": halvora-count: only"), std::string::npos);
}

}  // namespace
}  // namespace CountToolTest

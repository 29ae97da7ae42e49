// halvora-count from the outside: each test writes small zone maps as picture
// files, runs the executable with posix_spawn (standard input, output and
// error through files) and checks its lines, exit status and files.
//
// Maps are drawn as text: '#' a black border pixel, '.' white, 'r', 'g', 'b'
// red, green, blue (non-black zone pixels of other colours), 'd' a dark grey
// 20, 24, 28 (a border line as JPEG leaves it: near black, not black).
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

#include "support/OutlineFiles.h"
#include "support/ReferenceLabeller.h"
#include "support/TemporaryFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend auto operator<=>(const Rgb&, const Rgb&) = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row-major, top row first
    const Rgb& At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    bool IsBlack(int x, int y) const { return At(x, y) == Rgb{}; }
};

Picture FromRows(const std::vector<std::string>& rows) {
    Picture picture;
    picture.height = int(rows.size());
    picture.width = int(rows.front().size());
    for (const std::string& row : rows) {
        for (char c : row) {
            switch (c) {
                case '#':
                    picture.pixels.push_back({0, 0, 0});
                    break;
                case 'r':
                    picture.pixels.push_back({200, 0, 0});
                    break;
                case 'g':
                    picture.pixels.push_back({0, 200, 0});
                    break;
                case 'b':
                    picture.pixels.push_back({0, 0, 1});
                    break;
                case 'd':
                    picture.pixels.push_back({20, 24, 28});
                    break;
                default:
                    picture.pixels.push_back({255, 255, 255});
            }
        }
    }
    return picture;
}

// Writes a 24-bit picture; the format follows the name's extension.
void WritePicture(const fs::path& path, const Picture& picture) {
    FIBITMAP* bitmap = FreeImage_Allocate(picture.width, picture.height, 24);
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < picture.height; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x, line += 3) {
            line[FI_RGBA_RED] = BYTE(picture.At(x, y).red);
            line[FI_RGBA_GREEN] = BYTE(picture.At(x, y).green);
            line[FI_RGBA_BLUE] = BYTE(picture.At(x, y).blue);
        }
    }
    FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
    ASSERT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), 0)) << path;
    FreeImage_Unload(bitmap);
}

Picture ReadPicture(const fs::path& path) {
    Picture picture;
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (loaded == nullptr) {
        return picture;
    }
    FIBITMAP* bitmap = FreeImage_ConvertTo24Bits(loaded);
    FreeImage_Unload(loaded);
    picture.width = int(FreeImage_GetWidth(bitmap));
    picture.height = int(FreeImage_GetHeight(bitmap));
    for (int y = 0; y < picture.height; ++y) {
        const BYTE* line = FreeImage_GetScanLine(bitmap, picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x, line += 3) {
            picture.pixels.push_back({line[FI_RGBA_RED], line[FI_RGBA_GREEN], line[FI_RGBA_BLUE]});
        }
    }
    FreeImage_Unload(bitmap);
    return picture;
}

// The reference labelling (support/ReferenceLabeller.h) of the picture's
// non-black pixels: zones numbered from 1 in the row-major order of their
// first pixels, 0 for black.
std::vector<int> LabelZones(const Picture& picture, int& zones) {
    std::vector<std::uint8_t> bits;
    bits.reserve(picture.pixels.size() * 4);
    for (const Rgb& pixel : picture.pixels) {
        bits.insert(bits.end(), {std::uint8_t(pixel.blue), std::uint8_t(pixel.green),
                                 std::uint8_t(pixel.red), 255});
    }
    std::uint32_t count = 0;
    const std::vector<std::uint32_t> labels =
        HalvoraTest::LabelPixels(bits.data(), picture.width, picture.height, {}, count);
    zones = int(count);
    return std::vector<int>(labels.begin(), labels.end());
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream stream(out);
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class CountTool : public ::testing::Test {
protected:
    fs::path Map(const std::string& name, const std::vector<std::string>& rows) {
        fs::path path = folder / name;
        WritePicture(path, FromRows(rows));
        return path;
    }

    // Runs halvora-count with the arguments, feeding input on standard input.
    // Standard error goes to errorDevice when one is given (run.err is then
    // empty).
    ToolRun Count(const std::vector<std::string>& arguments, const std::string& input = "",
                  const std::string& errorDevice = "") {
        fs::path in = folder / "stdin.txt";
        fs::path out = folder / "stdout.txt";
        fs::path err = folder / "stderr.txt";
        std::ofstream(in, std::ios::binary) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (errorDevice.empty()) {
            posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, errorDevice.c_str(), O_WRONLY, 0);
        }
        std::vector<std::string> all = {HALVORA_COUNT_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        ToolRun run;
        pid_t child = 0;
        int spawned =
            posix_spawn(&child, HALVORA_COUNT_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << HALVORA_COUNT_PATH;
            return run;
        }
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = ReadFile(out);
        run.err = errorDevice.empty() ? ReadFile(err) : std::string();
        fs::remove(in);
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    HalvoraTest::TemporaryFolder temporary{"halvora-count-test"};
    const fs::path& folder = temporary.path;
};

// Three zones: the anti-diagonal splits the corner (diagonal contact does
// not join zones), a wall splits the rest; a blue 0,0,1 pixel is not black.
const std::vector<std::string> ThreeZones = {
    "..#....", ".#..b..", "#..####", "...#...", "...#...",
};
// Its zones: the upper-left corner (3 cells), the big middle one, the lower
// right (6 cells).

TEST_F(CountTool, CountsKnownMapsOneLinePerFile) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int zones;
    };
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
    ASSERT_EQ(lines.size(), std::size(cases)) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], arguments[i] + "\t" + std::to_string(cases[i].zones));
    }
}

TEST_F(CountTool, JsonGivesSizeZonesAndStageTimesWithEscapedNames) {
    // A name with a quote, a backslash, a tab and Turkish letters.
    fs::path map = Map("harita \"ğüşİöç\"\\\t1.png", ThreeZones);
    fs::path output = folder / "out.png";
    ToolRun run = Count({"--json", "--output", output.string(), map.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = run.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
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

// A grid with a black line every third row and column: 2 x 2 zones.
std::vector<std::string> GridRows(int zonesAcross, int zonesDown) {
    std::vector<std::string> rows;
    for (int y = 0; y < zonesDown * 3; ++y) {
        std::string row;
        for (int x = 0; x < zonesAcross * 3; ++x) {
            row += (x % 3 == 2 || y % 3 == 2) ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(CountTool, OutputKeepsBordersBlackAndGivesEachZoneOneColour) {
    // A few zones (a palette picture) and 600 zones (more colours than a
    // palette holds).
    const std::vector<std::vector<std::string>> maps = {
        {"....#.....#", "....#.....#", "#####..g..#", "..#...#####", "..#..#.....", "..#.#..rr..",
         ".....#....."},
        GridRows(30, 20),
    };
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
        if (zones == 600) {
            EXPECT_GT(allColours.size(), 256u);
        }
        // Each zone is painted in the colour its cells have in the map.
        std::istringstream stats(ReadFile(csv));
        std::string line;
        std::getline(stats, line);
        int rowsRead = 0;
        while (std::getline(stats, line)) {
            int zone, x, y, area, minX, minY, maxX, maxY, red, green, blue;
            const std::string prefix = map.string() + ",";
            ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
            ASSERT_EQ(
                std::sscanf(line.c_str() + prefix.size(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &zone,
                            &x, &y, &area, &minX, &minY, &maxX, &maxY, &red, &green, &blue),
                11);
            EXPECT_EQ(written.At(x, y), (Rgb{red, green, blue})) << line;
            ++rowsRead;
        }
        EXPECT_EQ(rowsRead, zones);
    }
}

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
        ASSERT_TRUE(std::regex_match(line, std::regex("[0-9]+(,[0-9]+){10}"))) << line;
        std::vector<long> v;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            v.push_back(std::stol(field));
        }
        ++rowsRead;
        int zone = int(v[0]);
        EXPECT_EQ(zone, rowsRead);
        // The first cell is this zone's first pixel in row-major order.
        int first = int(v[2]) * source.width + int(v[1]);
        ASSERT_EQ(labels[first], zone) << line;
        for (int i = 0; i < first; ++i) {
            EXPECT_NE(labels[i], zone);
        }
        long area = 0;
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
    EXPECT_EQ(rowsRead, zones);
    long nonBorder = 0;
    for (const Rgb& pixel : source.pixels) {
        nonBorder += pixel == Rgb{} ? 0 : 1;
    }
    EXPECT_EQ(totalArea, nonBorder);
}

TEST_F(CountTool, SeedGivesTheSameColoursEveryTime) {
    fs::path map = Map("seed.png", {"..#..#..", "..#..#..", "########", "..#..#..", "..#..#.."});
    auto picture = [&](const std::string& seed, const std::string& name) {
        fs::path output = folder / name;
        ToolRun run = Count({"--seed", seed, "--output", output.string(), map.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadFile(output);
    };
    std::string first = picture("42", "a.png");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(picture("42", "b.png"), first);
    EXPECT_NE(picture("43", "c.png"), first);
}

TEST_F(CountTool, FailingFileIsReportedAndTheOthersAreStillCounted) {
    fs::path good1 = Map("good1.png", ThreeZones);
    fs::path missing = folder / "missing.png";
    fs::path notPicture = folder / "text.png";
    std::ofstream(notPicture) << "not a picture";
    fs::path good2 = Map("good2.bmp", {"..", "##", ".."});
    ToolRun run = Count({good1.string(), missing.string(), notPicture.string(), good2.string()});
    EXPECT_EQ(run.status, 1);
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
    std::vector<std::string> large(400, std::string(400, '.'));
    fs::path smallMap = Map("small.png", small);
    fs::path largeMap = Map("large.png", large);
    ToolRun distinct = Count({"--max-memory", "1", "--colours", "distinct", smallMap.string()});
    EXPECT_EQ(distinct.status, 1);
    EXPECT_NE(distinct.err.find("Resim çok büyük: 300 x 300 piksel"), std::string::npos)
        << distinct.err;
    ToolRun run = Count({"--no-stream", "--max-memory", "1", smallMap.string(), largeMap.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, smallMap.string() + "\t1\n");
    EXPECT_EQ(run.err.rfind(largeMap.string() + ": Resim Yükleme Hatası: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Resim çok büyük: 400 x 400 piksel"), std::string::npos) << run.err;
    // The message's blank line is folded: the whole failure is one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("yüklenemedi!; Resim çok büyük"), std::string::npos) << run.err;
    EXPECT_EQ(Count({"--no-stream", largeMap.string()}).status, 0);
    // Read a row at a time (the default for the count), the large map needs
    // memory for its rows only and fits.
    ToolRun streamed = Count({"--max-memory", "1", smallMap.string(), largeMap.string()});
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_EQ(streamed.out, smallMap.string() + "\t1\n" + largeMap.string() + "\t1\n");
    // Streamed, a picture too wide for the memory is refused before decoding.
    std::vector<std::string> wide(2, std::string(6000, '.'));
    fs::path wideMap = Map("wide.png", wide);
    ToolRun tooWide = Count({"--stream", "--max-memory", "1", wideMap.string()});
    EXPECT_EQ(tooWide.status, 1);
    EXPECT_EQ(tooWide.out, "");
    EXPECT_NE(tooWide.err.find("Resim çok büyük: 6000 x 2 piksel"), std::string::npos)
        << tooWide.err;
}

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
        EXPECT_EQ(run.out, "") << arguments[0];
        EXPECT_EQ(run.err.rfind(map.string() + ": halvora-count: cannot write the ", 0), 0u)
            << run.err;
        EXPECT_NE(run.err.find(missingFolder.string() + "/"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(": No such file or directory\n"), std::string::npos) << run.err;
    }
}

TEST_F(CountTool, ReadsFileNamesFromStandardInput) {
    fs::path a = Map("a.png", ThreeZones);
    fs::path b = Map("b b.png", {"...", "###", "..."});
    ToolRun run = Count({"-"}, a.string() + "\n\n" + b.string() + "\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, a.string() + "\t3\n" + b.string() + "\t2\n");
}

TEST_F(CountTool, OutputDirNeverOverwritesAnInput) {
    fs::path a = Map("a.png", ThreeZones);
    // An input that has the name a.png's output would get, and a second
    // "a" from another folder.
    fs::path clash = Map("a.zones.png", {"...", "###", "..."});
    fs::create_directory(folder / "other");
    fs::path otherA = Map("other/a.bmp", {"#.#"});
    std::string clashBefore = ReadFile(clash);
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
    EXPECT_EQ(ReadPicture(folder / "a-3.zones.png").width, 3);
}

TEST_F(CountTool, UsageErrorsExitWithTwoAndCountNothing) {
    fs::path a = Map("a.png", ThreeZones);
    fs::path b = Map("b.png", ThreeZones);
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
    std::string before = ReadFile(a);
    for (const auto& arguments : cases) {
        ToolRun run = Count(arguments);
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += argument + " ";
        }
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err.rfind("halvora-count: ", 0), 0u) << shown << run.err;
    }
    EXPECT_EQ(ReadFile(a), before);
    EXPECT_FALSE(fs::exists(folder / "o.png"));
}

TEST_F(CountTool, HelpNamesEveryOptionWithAnExample) {
    ToolRun run = Count({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option :
         {"--json", "--check", "--output ", "--output-dir", "--stats", "--adjacency", "--labels",
          "--polygons", "--seamless", "--colours", "--seed", "--black-threshold", "--jobs",
          "--max-memory", "--help", "Exit status", "Examples:"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

// The names in a folder, hidden ones included.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST_F(CountTool, AnOutputThatNamesAnInputOrAnotherOutputIsAUsageError) {
    fs::path a = Map("a.png", ThreeZones);
    fs::path b = Map("b.png", {"...", "###", "..."});
    fs::create_hard_link(a, folder / "hard.png");
    fs::create_symlink(a, folder / "soft.csv");
    fs::create_directory(folder / "out");
    const std::string A = a.string();
    const std::string B = b.string();
    const std::string out = (folder / "out").string();
    const std::vector<std::vector<std::string>> cases = {
        {"--stats", A, A},
        {"--stats", B, A, B},
        {"--stats", (folder / "soft.csv").string(), A},
        {"--stats", (folder / "hard.png").string(), A},
        {"--output", (folder / "hard.png").string(), A},
        {"--output", (folder / "." / "sub" / ".." / "a.png").string(), A},
        {"--output", (folder / "soft.csv").string(), A},
        {"--output", (folder / "new.png").string(), "--stats", (folder / "new.png").string(), A},
        {"--output", (folder / "new.png").string(), "--stats",
         (folder / "out" / ".." / "new.png").string(), A},
        {"--output-dir", out, "--stats", out + "/a.zones.png", A, B},
        {"--output-dir", out, "--stats", B, A, B},
        {"--adjacency", A, A},
        {"--adjacency", (folder / "soft.csv").string(), A},
        {"--labels", (folder / "hard.png").string(), A},
        {"--labels", (folder / "new.tif").string(), "--adjacency", (folder / "new.tif").string(),
         A},
        {"--stats", (folder / "new.csv").string(), "--adjacency", (folder / "new.csv").string(), A},
    };
    const std::string aBefore = ReadFile(a);
    const std::string bBefore = ReadFile(b);
    const std::set<std::string> before = Listing(folder);
    for (const auto& arguments : cases) {
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += argument + " ";
        }
        ToolRun run = Count(arguments);
        EXPECT_EQ(run.status, 2) << shown << run.err;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err.rfind("halvora-count: --", 0), 0u) << shown << run.err;
        EXPECT_EQ(ReadFile(a), aBefore) << shown;
        EXPECT_EQ(ReadFile(b), bBefore) << shown;
        EXPECT_EQ(Listing(folder), before) << shown;
        EXPECT_TRUE(fs::is_empty(folder / "out")) << shown;
    }
}

// A tmpfs of a few kilobytes mounted on a folder for the life of the object.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& where) : path(where) {
        fs::create_directory(path);
        mounted = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (mounted) {
            umount2(path.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted = false;
    fs::path path;
};

TEST_F(CountTool, AWriteThatFailsKeepsTheOldFileAndFailsTheInput) {
    // About 27,000 zones: a PNG and a CSV far larger than the small disk.
    fs::path map = Map("grid.png", GridRows(200, 133));
    const std::string name = map.string();
    SmallDisk disk(folder / "disk");
    if (!disk.mounted) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the device case is in the next test";
    }
    const std::string old = "the previous file";
    struct Case {
        std::vector<std::string> arguments;
        std::string kept;  // a file of the disk that holds `old` before and after
    };
    const fs::path d = disk.path;
    const std::vector<Case> cases = {
        {{"--output", (d / "out.png").string(), name}, "out.png"},
        {{"--stats", (d / "zones.csv").string(), name}, "zones.csv"},
        {{"--output-dir", d.string(), name}, "grid.zones.png"},
        {{"--json", "--output-dir", d.string(), name}, "grid.zones.png"},
    };
    for (const Case& c : cases) {
        std::ofstream(d / c.kept, std::ios::binary) << old;
        ToolRun run = Count(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments[1];
        EXPECT_EQ(ReadFile(d / c.kept), old) << c.arguments[1];
        EXPECT_EQ(Listing(d), std::set<std::string>{c.kept}) << c.arguments[1];
        // One line naming the input, the output and the reason.
        EXPECT_EQ(run.err.rfind(name + ": halvora-count: cannot write the ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find((d / c.kept).string() + ": No space left on device\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        if (c.arguments[0] == "--json") {
            EXPECT_NE(run.out.find("\"error\":\"halvora-count: cannot write the processed"),
                      std::string::npos)
                << run.out;
        } else {
            EXPECT_EQ(run.out, "");
        }
        fs::remove(d / c.kept);
    }
}

TEST_F(CountTool, ADeviceThatRefusesWritesFailsTheInput) {
    fs::path a = Map("a.png", ThreeZones);
    fs::path b = Map("b.png", {"...", "###", "..."});
    const std::map<std::string, std::string> contents = {
        {"--output", "processed picture"},
        {"--stats", "zone statistics"},
        {"--adjacency", "zone adjacency"},
        {"--labels", "label image"},
    };
    for (const auto& [option, what] : contents) {
        ToolRun run = Count({option, "/dev/full", a.string()});
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_EQ(run.out, "") << option;
        EXPECT_EQ(run.err, a.string() + ": halvora-count: cannot write the " + what +
                               " to /dev/full: No space left on device\n");
    }
    // With several inputs, every file whose statistics were lost fails, one
    // line each.
    ToolRun run = Count({"--stats", "/dev/full", a.string(), b.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string reason =
        ": halvora-count: cannot write the zone statistics to /dev/full: No space left on device\n";
    EXPECT_EQ(run.err, a.string() + reason + b.string() + reason);
    // A device that takes everything is written in place.
    ToolRun null = Count({"--output", "/dev/null", a.string()});
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_EQ(null.out, a.string() + "\t3\n");
}

// Undoes the plain output's escapes of a name.
std::string Unescape(const std::string& field) {
    std::string name;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            name += field[i];
            continue;
        }
        const char c = field[++i];
        if (c == 'x' && i + 2 < field.size()) {
            name += char(std::stoi(field.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            name += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
    }
    return name;
}

// The first field of each RFC 4180 record after the header.
std::vector<std::string> FirstCsvFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t at = text.find('\n') + 1;
    while (at < text.size()) {
        std::string field;
        if (text[at] == '"') {
            for (++at; !(text[at] == '"' && text[at + 1] != '"'); ++at) {
                field += text[at];
                at += text[at] == '"' ? 1 : 0;
            }
            ++at;
        } else {
            while (text[at] != ',') {
                field += text[at++];
            }
        }
        fields.push_back(field);
        at = text.find('\n', at) + 1;
        if (at == 0) {
            break;
        }
    }
    return fields;
}

TEST_F(CountTool, EveryNameSurvivesTheRecords) {
    const std::vector<std::string> names = {
        "tab\there.png",       "line\nfeed.png",        "carriage\rreturn.png",
        "back\\slash.png",     "comma, \"quoted\".png", "plain.png",
        "latin5 \xFD\xFE.png",  // bytes that are not UTF-8
    };
    std::vector<std::string> arguments = {"--stats", (folder / "zones.csv").string()};
    for (const std::string& name : names) {
        arguments.push_back(Map(name, {"..#..", "..#.."}).string());
    }
    ToolRun run = Count(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = run.Lines();
    ASSERT_EQ(lines.size(), names.size()) << run.out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& line = lines[i];
        ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), 1) << line;
        EXPECT_EQ(Unescape(line.substr(0, line.find('\t'))), arguments[i + 2]);
        EXPECT_EQ(line.substr(line.find('\t')), "\t2");
    }
    EXPECT_EQ(lines.back(), (folder / "latin5 \\xFD\\xFE.png\t2").string());

    // The CSV: two zones per file, the file as its first field, as it is but
    // for the bytes that are not UTF-8.
    std::vector<std::string> files = FirstCsvFields(ReadFile(folder / "zones.csv"));
    ASSERT_EQ(files.size(), 2 * names.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t input = i / 2 + 2;
        EXPECT_EQ(files[i], input + 1 == arguments.size()
                                ? (folder / "latin5 \\xFD\\xFE.png").string()
                                : arguments[input]);
    }

    // JSON gives the same text for the bytes that are not UTF-8.
    ToolRun json = Count({"--json", arguments.back()});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"file\":\"" + (folder / "latin5 \\\\xFD\\\\xFE.png").string() +
                                 "\",\"width\":5,",
                             0),
              0u)
        << json.out;

    // A failure stays one line whatever the name.
    ToolRun missing = Count({(folder / "no\nsuch\r.png").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, (folder / "no\\nsuch\\r.png").string() +
                               ": Resim Yükleme Hatası: Resim dosyası bulunamadı!\n");
}

TEST_F(CountTool, ANameTooLongForTheSystemSaysSo) {
    const std::string name = (folder / (std::string(300, 'n') + ".png")).string();
    ToolRun run = Count({name, "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, name + ": halvora-count: cannot open " + name + ": File name too long\n");
    EXPECT_NE(run.out.find("File name too long"), std::string::npos) << run.out;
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
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, std::size_t(n));
    }
    close(terminal);
    EXPECT_NE(shown.find("halvora-count: 0/2 done; "), std::string::npos) << shown;
    EXPECT_NE(shown.find("halvora-count: 1/2 done; "), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
}

TEST_F(CountTool, VersionIsPrinted) {
    ToolRun run = Count({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::regex_match(run.out, std::regex("halvora-count [0-9]+\\.[0-9]+.*\n")))
        << run.out;
}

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

TEST_F(CountTool, FilesCountedAtOnceGiveTheSameRecordsAndFilesInInputOrder) {
    // Large maps first, so that later, smaller ones are done before them; a
    // file that fails in between.
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i) {
        const int size = 60 - 6 * i;
        std::string name = "m";
        name += std::to_string(i);
        files.push_back(Map(name + ".png", GridRows(size, size / 2 + 1)).string());
        if (i == 4) {
            files.push_back((folder / "missing.png").string());
        }
    }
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
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 9) << one.out;
    EXPECT_EQ(three.out, one.out);
    EXPECT_EQ(three.err, one.err);
    EXPECT_NE(one.err.find("missing.png: Resim Yükleme Hatası"), std::string::npos) << one.err;
    EXPECT_EQ(ReadFile(folder / "stats3.csv"), ReadFile(folder / "stats1.csv"));
    EXPECT_EQ(ReadFile(folder / "pairs3.csv"), ReadFile(folder / "pairs1.csv"));
    EXPECT_GT(ReadFile(folder / "pairs1.csv").size(), 10000u);
    for (int i = 0; i < 9; ++i) {
        std::string name = "m";
        name += std::to_string(i) + ".zones.png";
        const std::string picture = ReadFile(folder / "out1" / name);
        EXPECT_FALSE(picture.empty()) << name;
        EXPECT_EQ(ReadFile(folder / "out3" / name), picture) << name;
    }
}

// The picture's pixels as the bytes of a binary PNM file: P6 (colour), P5
// (grey: the red channel) or P4 (black or not, a set bit black).
void WritePnm(const fs::path& path, const Picture& picture, char kind) {
    std::ostringstream header;
    header << 'P' << kind << "\n# a comment\n"
           << picture.width << ' ' << picture.height << (kind == '4' ? "\n" : "\n255\n");
    std::string bytes = header.str();
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t bits = 0;
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& c = picture.At(x, y);
            if (kind == '6') {
                bytes += {char(c.red), char(c.green), char(c.blue)};
            } else if (kind == '5') {
                bytes += char(c.red);
            } else {
                bits = std::uint8_t(bits | (picture.IsBlack(x, y) ? 0x80 >> (x % 8) : 0));
                if (x % 8 == 7 || x + 1 == picture.width) {
                    bytes += char(bits);
                    bits = 0;
                }
            }
        }
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// A BMP of 32 bits per pixel, rows from the top (a negative height).
void WriteTopDownBmp(const fs::path& path, const Picture& picture) {
    std::string bytes(54, '\0');
    auto put = [&bytes](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes[at + i] = char(value >> (8 * i));
        }
    };
    const std::uint32_t pixelBytes = std::uint32_t(picture.width * picture.height * 4);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 54 + pixelBytes, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(picture.width), 4);
    put(22, std::uint32_t(-picture.height), 4);
    put(26, 1, 2);
    put(28, 32, 2);
    for (const Rgb& c : picture.pixels) {
        bytes += {char(c.blue), char(c.green), char(c.red), char(0)};
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG through the image library after a conversion (grey, interlaced...).
void WriteConvertedPng(const fs::path& path, const Picture& picture, bool grey, int flags) {
    const fs::path plain = path.string() + ".tmp.png";
    WritePicture(plain, picture);
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, plain.c_str(), 0);
    ASSERT_NE(loaded, nullptr);
    FIBITMAP* converted = grey ? FreeImage_ConvertToGreyscale(loaded) : FreeImage_Clone(loaded);
    ASSERT_NE(converted, nullptr);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, converted, path.c_str(), flags));
    FreeImage_Unload(converted);
    FreeImage_Unload(loaded);
    fs::remove(plain);
}

// A JSON record without its stage times, which differ from run to run.
std::string WithoutTimes(const std::string& out) {
    return std::regex_replace(out, std::regex(",\"load_ms\".*"), "");
}

// Every format that can be read a row at a time, and some that fall back
// to a whole decoding, give the same records, verdicts, check lines and
// statistics either way.
TEST_F(CountTool, StreamedAndWholeCountsAgree) {
    const std::vector<std::vector<std::string>> maps = {
        ThreeZones,
        GridRows(7, 5),
        // A U whose arms join at the bottom, a zone between them.
        {".#...#.", ".#.r.#.", ".#...#.", ".#####.", "......."},
        // A spiral, with near-black pixels that are not borders.
        {".........", "########.", ".......#.", ".#####.#.", ".#ddd#.#.", ".#####.#.", ".#.....#.",
         ".#######.", "........."},
        {"..#..#...#."},
        // A line broken by a gap: two ends facing each other.
        {"....#....", "....#....", "....#....", "....#....", "....#....", ".........", "....#....",
         "....#....", "....#....", "....#....", "....#...."},
        {".", "#", ".", ".", "#", "."},
        {"###", "###"},
    };
    int index = 0;
    for (const auto& rows : maps) {
        const Picture picture = FromRows(rows);
        const std::string stem = (folder / ("map" + std::to_string(index++))).string();
        std::vector<std::string> files;
        auto add = [&files](const std::string& name) {
            files.push_back(name);
            return name;
        };
        WritePicture(add(stem + ".png"), picture);
        WritePicture(add(stem + ".bmp"), picture);
        WriteTopDownBmp(add(stem + "-top.bmp"), picture);
        WritePnm(add(stem + ".ppm"), picture, '6');
        WritePnm(add(stem + ".pgm"), picture, '5');
        WritePnm(add(stem + ".pbm"), picture, '4');
        WriteConvertedPng(add(stem + "-grey.png"), picture, true, 0);
        WriteConvertedPng(add(stem + "-interlaced.png"), picture, false, PNG_INTERLACED);
        WritePicture(add(stem + ".tif"), picture);
        for (const char* option : {"--json", "--check"}) {
            SCOPED_TRACE(rows.front() + " " + std::string(option));
            auto run = [&](const std::string& mode) {
                std::vector<std::string> arguments = {
                    mode, std::string(option), "--seed",
                    "9",  "--stats",           (folder / (mode + ".csv")).string()};
                arguments.insert(arguments.end(), files.begin(), files.end());
                return Count(arguments);
            };
            const ToolRun whole = run("--no-stream");
            const ToolRun streamed = run("--stream");
            ASSERT_EQ(whole.status, 0) << whole.err;
            EXPECT_EQ(streamed.status, 0) << streamed.err;
            EXPECT_EQ(streamed.err, "");
            const std::vector<std::string> wholeLines = whole.Lines();
            const std::vector<std::string> streamedLines = streamed.Lines();
            ASSERT_EQ(streamedLines.size(), wholeLines.size());
            for (std::size_t i = 0; i < wholeLines.size(); ++i) {
                // The verdict and the threshold suggested included: a
                // streamed count is judged as a whole one.
                EXPECT_EQ(WithoutTimes(streamedLines[i]), WithoutTimes(wholeLines[i]));
            }
            EXPECT_EQ(ReadFile(folder / "--stream.csv"), ReadFile(folder / "--no-stream.csv"));
        }
    }
}

// A file cut short is refused, streamed as whole, and nothing of it counted.
TEST_F(CountTool, AStreamedFileThatEndsEarlyIsRefused) {
    const Picture picture = FromRows(GridRows(40, 30));
    for (const std::string name : {"cut.png", "cut.bmp", "cut.ppm", "cut.pgm", "cut.pbm"}) {
        SCOPED_TRACE(name);
        const fs::path path = folder / name;
        if (name == "cut.png" || name == "cut.bmp") {
            WritePicture(path, picture);
        } else {
            WritePnm(path, picture, name == "cut.ppm" ? '6' : name == "cut.pgm" ? '5' : '4');
        }
        fs::resize_file(path, fs::file_size(path) * 2 / 3);
        const ToolRun run = Count({"--stream", "--json", path.string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.find("\"zones\""), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("Resim Yükleme Hatası: Resim dosyası yüklenemedi!"),
                  std::string::npos)
            << run.err;
    }
}

// The files made from the zones (processed picture, label image, outlines,
// adjacency, statistics, distinct colours, seamless outlines) come from the
// runs of a picture read a row at a time exactly as from the whole picture.
TEST_F(CountTool, FilesFromStreamedRowsEqualThoseOfTheWholePicture) {
    const std::vector<std::vector<std::string>> maps = {
        ThreeZones,
        GridRows(9, 6),
        // A ring around a zone, a zone touching itself at a corner, dark
        // pixels that are not borders.
        {"..........", ".######...", ".#dddd#...", ".#d##d#.#.", ".#dddd##..", ".######.#.",
         ".........."},
    };
    const std::vector<std::vector<std::string>> outputs = {
        {"--seed", "4", "--output", "o.png", "--labels", "l.tif", "--polygons", "p.geojson",
         "--adjacency", "a.csv", "--stats", "s.csv"},
        {"--colours", "distinct", "--output", "o.png", "--stats", "s.csv"},
        {"--seed", "4", "--seamless", "--polygons", "p.svg", "--black-threshold", "30"},
    };
    int index = 0;
    for (const auto& rows : maps) {
        const Picture picture = FromRows(rows);
        const std::string stem = (folder / ("map" + std::to_string(index++))).string();
        std::vector<std::string> files = {stem + ".png", stem + ".bmp", stem + ".ppm"};
        WritePicture(files[0], picture);
        WritePicture(files[1], picture);
        WritePnm(files[2], picture, '6');
        for (const std::string& file : files) {
            for (const auto& asked : outputs) {
                SCOPED_TRACE(file + " " + asked[0] + " " + asked[1]);
                // Both runs write into the same folder, so that their
                // records name the same outputs; the first's are moved aside.
                const fs::path into = folder / "out";
                auto run = [&](const std::string& mode) {
                    fs::create_directories(into);
                    std::vector<std::string> arguments = {mode, "--json"};
                    for (std::size_t i = 0; i < asked.size(); ++i) {
                        const bool named =
                            i > 0 && asked[i - 1] != "--seed" && asked[i - 1] != "--colours" &&
                            asked[i - 1] != "--black-threshold" && asked[i][0] != '-';
                        arguments.push_back(named ? (into / asked[i]).string() : asked[i]);
                    }
                    arguments.push_back(file);
                    return Count(arguments);
                };
                const ToolRun whole = run("--no-stream");
                fs::rename(into, folder / "whole");
                const ToolRun streamed = run("--stream");
                ASSERT_EQ(whole.status, 0) << whole.err;
                ASSERT_EQ(streamed.status, 0) << streamed.err;
                EXPECT_EQ(streamed.err, whole.err);
                EXPECT_EQ(WithoutTimes(streamed.out), WithoutTimes(whole.out));
                std::size_t compared = 0;
                for (const auto& entry : fs::directory_iterator(folder / "whole")) {
                    const fs::path twin = into / entry.path().filename();
                    ASSERT_TRUE(fs::exists(twin)) << twin;
                    EXPECT_EQ(ReadFile(twin), ReadFile(entry.path())) << twin;
                    ++compared;
                }
                EXPECT_EQ(compared, static_cast<std::size_t>(std::count_if(
                                        asked.begin(), asked.end(), [](const std::string& a) {
                                            return a.find('.') != std::string::npos;
                                        })));
                fs::remove_all(folder / "whole");
                fs::remove_all(into);
            }
        }
    }
}

TEST_F(CountTool, StreamingThatCannotGiveTheCountIsAUsageError) {
    const fs::path map = Map("map.png", ThreeZones);
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--black-threshold", "auto"}, {"--close-gaps", "2"}, {"--no-stream"}}) {
        std::vector<std::string> arguments = {"--stream"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(map.string());
        const ToolRun run = Count(arguments);
        EXPECT_EQ(run.status, 2) << options.front();
        EXPECT_EQ(run.out, "");
    }
    // Without --stream, those counts simply decode the picture whole.
    EXPECT_EQ(Count({"--close-gaps", "2", map.string()}).status, 0);
}

// A PNG made by hand: width x height samples of `depth` bits of the colour
// type, an optional gAMA (in 100,000ths) and a six-entry palette, so that the
// chunks the image library treats in its own way can be chosen.
void WriteHandMadePng(const fs::path& path, int colourType, int depth, int gamma,
                      std::mt19937& random) {
    constexpr int Width = 40;
    constexpr int Height = 30;
    auto chunk = [](std::string& out, const char* type, const std::string& data) {
        auto put32 = [&out](std::uint32_t value) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                out += char(value >> shift);
            }
        };
        put32(std::uint32_t(data.size()));
        std::string typed(type);
        typed += data;
        out += typed;
        put32(std::uint32_t(
            crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // Mostly dark samples around the near-black limit and the thresholds.
    const int levels[] = {0, 1, 3, 10, 20, 31, 32, 33, 60, 200};
    std::string raw;
    for (int y = 0; y < Height; ++y) {
        raw += '\0';
        int bits = 0;
        int filled = 0;
        for (int x = 0; x < Width * channels; ++x) {
            int value = colourType == 3 ? int(random() % std::min(6, 1 << depth))
                        : depth == 8    ? levels[random() % 10]
                                        : int(random() % (1 << depth));
            bits = bits << depth | value;
            filled += depth;
            if (filled == 8) {
                raw += char(bits);
                bits = filled = 0;
            }
        }
        if (filled > 0) {
            raw += char(bits << (8 - filled));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size())),
              Z_OK);
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    const std::string header = {
        0, 0, 0, char(Width), 0, 0, 0, char(Height), char(depth), char(colourType), 0, 0, 0};
    chunk(png, "IHDR", header);
    if (gamma != 0) {
        chunk(png, "gAMA", {char(gamma >> 24), char(gamma >> 16), char(gamma >> 8), char(gamma)});
    }
    if (colourType == 3) {
        chunk(png, "PLTE",
              std::string("\0\0\0\x0a\x0a\x0a\x14\x14\x14\x1f\0\x1f\x28\x28\x28\xfa\xfa\xfa", 18)
                  .substr(0, 3 * std::min(6, 1 << depth)));
    }
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    std::ofstream(path, std::ios::binary) << png;
}

// Streamed PNGs keep the colours the whole decoding gives, so the count, the
// near-black pixels and the zones under a threshold agree: with and without
// a gamma, for every colour type and the smaller depths.
TEST_F(CountTool, StreamedPngsKeepTheColoursOfTheWholeDecoding) {
    std::mt19937 random(27);
    std::vector<std::string> files;
    const std::pair<int, int> kinds[] = {{0, 8}, {2, 8}, {3, 8}, {4, 8}, {6, 8},
                                         {0, 1}, {0, 2}, {0, 4}, {3, 2}, {3, 4}};
    for (int gamma : {0, 100000, 45455, 22000}) {
        for (auto [colourType, depth] : kinds) {
            std::ostringstream name;
            name << 'g' << gamma << "-c" << colourType << '-' << depth << ".png";
            const fs::path path = folder / name.str();
            WriteHandMadePng(path, colourType, depth, gamma, random);
            files.push_back(path.string());
        }
    }
    for (const char* threshold : {"0", "20"}) {
        auto run = [&](const std::string& mode) {
            std::vector<std::string> arguments = {mode, "--json", "--black-threshold", threshold};
            arguments.insert(arguments.end(), files.begin(), files.end());
            return Count(arguments);
        };
        const ToolRun whole = run("--no-stream");
        const ToolRun streamed = run("--stream");
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_EQ(streamed.status, 0) << streamed.err;
        const std::vector<std::string> wholeLines = whole.Lines();
        const std::vector<std::string> streamedLines = streamed.Lines();
        ASSERT_EQ(streamedLines.size(), files.size());
        ASSERT_EQ(wholeLines.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(WithoutTimes(streamedLines[i]), WithoutTimes(wholeLines[i]));
        }
    }
}

}  // namespace

namespace {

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

}  // namespace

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

// The race on --output: while the map is counted, the output's name is
// replaced by a link to the input (the tool pauses just before its commit).
// The commit sees it: exit 1, the input keeps its bytes, nothing written.
TEST_F(CountTool, AnOutputThatBecameALinkToTheInputIsAClashAtTheCommit) {
    const fs::path input = Map("map.png", ThreeZones);
    const std::string before = ReadFile(input);
    const fs::path output = folder / "out.png";
    const fs::path go = folder / "go";
    setenv("HALVORA_TEST_PAUSE_BEFORE_COMMIT", go.c_str(), 1);
    ToolRun run;
    std::thread counting([&] { run = Count({"--output", output.string(), input.string()}); });
    const fs::path waiting = go.string() + ".waiting";
    for (int i = 0; i < 3000 && !fs::exists(waiting); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool paused = fs::exists(waiting);
    fs::create_symlink(input, output);
    std::ofstream(go) << "go";
    counting.join();
    unsetenv("HALVORA_TEST_PAUSE_BEFORE_COMMIT");
    ASSERT_TRUE(paused);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(ReadFile(input), before);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("has become one of the input files"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_symlink(output));
}

// With /proc hidden (an empty file system mounted over it, in a mount
// namespace of its own) the tool still finds its decoder beside itself and
// writes its output. Skipped where a mount namespace cannot be made.
TEST_F(CountTool, CountsAndWritesWithProcHidden) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers read their options and, at the end, the threads from
    // /proc: with it hidden the leak checker fails whatever the tool does.
    GTEST_SKIP() << "a sanitizer build needs /proc";
#endif
    if (std::system("unshare -m true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no mount namespace here (unshare -m failed)";
    }
    const fs::path input = Map("map.png", ThreeZones);
    const fs::path output = folder / "out.png";
    const fs::path out = folder / "hidden.txt";
    const std::string command = "unshare -m sh -c 'mount -t tmpfs none /proc && exec \"" +
                                std::string(HALVORA_COUNT_PATH) + "\" --output \"" +
                                output.string() + "\" \"" + input.string() + "\"' >\"" +
                                out.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(out);
    // The count's line last (the map's one near-black pixel is a doubt, said
    // on standard error before it).
    EXPECT_TRUE(ReadFile(out).ends_with(input.string() + "\t3\n")) << ReadFile(out);
    EXPECT_TRUE(fs::exists(output));
}

// A file of several pages or frames: the first is counted, and the tool says
// so on standard error (the count stays on standard output).
TEST_F(CountTool, AFileOfSeveralPagesSaysOnlyTheFirstWasCounted) {
    const fs::path first = Map("first.tif", ThreeZones);
    const fs::path second = Map("second.tif", {"...", "###", "..."});
    const fs::path pages = folder / "pages.tif";
    FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmap(FIF_TIFF, pages.c_str(), TRUE, FALSE, FALSE);
    ASSERT_NE(multi, nullptr);
    for (const fs::path& page : {first, second}) {
        FIBITMAP* bitmap = FreeImage_Load(FIF_TIFF, page.c_str());
        ASSERT_NE(bitmap, nullptr);
        FreeImage_AppendPage(multi, bitmap);
        FreeImage_Unload(bitmap);
    }
    ASSERT_TRUE(FreeImage_CloseMultiBitmap(multi));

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

// The features of an outline file and the cells each covers: every cell in
// at most one feature (0: none), as the checker's cover test reads them.
std::vector<std::uint32_t> CoveredCells(const std::vector<HalvoraTest::OutlineFeature>& features,
                                        int width, int height) {
    std::vector<std::uint32_t> covered(std::size_t(width) * height, 0);
    for (const auto& feature : features) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bool inside = false;
                for (const auto& polygon : feature.polygons) {
                    for (const auto& ring : polygon) {
                        inside = inside != HalvoraTest::OutlineCheckDetail::CellInside(ring, x, y);
                    }
                }
                if (inside) {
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
        std::getline(rows, row);
        for (const auto& feature : collection["features"].items) {
            ASSERT_TRUE(std::getline(rows, row));
            std::vector<std::string> fields;
            std::stringstream cut(row);
            for (std::string field; std::getline(cut, field, ',');) {
                fields.push_back(field);
            }
            ASSERT_EQ(fields.size(), 12u) << row;
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%02x%02x%02x", std::stoi(fields[9]),
                          std::stoi(fields[10]), std::stoi(fields[11]));
            EXPECT_EQ(feature["properties"]["zone"].number, std::stod(fields[1])) << row;
            EXPECT_EQ(feature["properties"]["cells"].number, std::stod(fields[4])) << row;
            EXPECT_EQ(feature["properties"]["colour"].text, colour) << row;
            EXPECT_EQ(feature["bbox"].items[2].number, std::stod(fields[7]) + 1) << row;
        }

        run = Count({"--seed", "5", "--polygons", svg.string(), map.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto paths = HalvoraTest::ReadSvgPaths(ReadFile(svg));
        ASSERT_EQ(paths.size(), std::size_t(zones));
        for (std::size_t z = 0; z < paths.size(); ++z) {
            EXPECT_EQ(paths[z].fill, collection["features"].items[z]["properties"]["colour"].text);
        }

        run = Count({"--seamless", "--polygons", json.string(), map.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto tiles =
            HalvoraTest::ReadGeoJsonFeatures(HalvoraTest::JsonReader::Read(ReadFile(json)));
        ASSERT_EQ(tiles.size(), std::size_t(zones));
        std::uint64_t cells = 0;
        for (const auto& tile : tiles) {
            cells += tile.cells;
        }
        const std::vector<std::uint32_t> covered =
            CoveredCells(tiles, picture.width, picture.height);
        if (zones > 0) {
            EXPECT_EQ(cells, std::uint64_t(picture.width) * picture.height);
            for (std::size_t i = 0; i < covered.size(); ++i) {
                EXPECT_NE(covered[i], 0u) << "cell " << i << " in no zone";
                if (labels[i] != 0) {
                    EXPECT_EQ(covered[i], labels[i]) << "cell " << i << " changed zone";
                }
            }
        }
        EXPECT_EQ(HalvoraTest::CheckOutlines(tiles, covered, picture.width, picture.height, false),
                  "");
    }
}

TEST_F(CountTool, PolygonsThatCannotBeWrittenFailTheInputWithTheReason) {
    const fs::path a = Map("a.png", ThreeZones);
    const fs::path target = folder / "missing" / "zones.geojson";
    ToolRun run = Count({"--polygons", target.string(), a.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, a.string() + ": halvora-count: cannot write the zone outlines to " +
                           target.string() + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(target));
}

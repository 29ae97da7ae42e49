// halvora-count from the outside: pictures read a row at a time give what
// the whole picture gives, and a file that ends early is refused.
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
        WritePicture(add(stem + ".tga"), picture);
        for (const char* option : {"--json", "--check"}) {
            SCOPED_TRACE(rows.front() + " " + std::string(option));
            auto run = [&](const std::string& mode) {
                std::vector<std::string> arguments = {
                    mode,          std::string(option),
                    "--seed",      "9",
                    "--stats",     (folder / (mode + ".csv")).string(),
                    "--adjacency", (folder / (mode + "-pairs.csv")).string()};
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
            EXPECT_EQ(ReadFile(folder / "--stream-pairs.csv"),
                      ReadFile(folder / "--no-stream-pairs.csv"));
        }
    }
}

// Under the automatic rule the count streams its rows (under the exact rule
// until a dark grey pixel comes), or falls back to the whole picture when a
// dark grey pixel comes after a row the two rules take differently; either
// way it is the count, the verdict and the statistics of the whole picture.
TEST_F(CountTool, AutomaticRuleCountsTheSameStreamedAsWhole) {
    constexpr int Width = 48;
    constexpr int Height = 40;
    const auto set = [](Picture& picture, int x, int y, std::uint8_t value) {
        picture.pixels[std::size_t(y) * Width + x] = Rgb{value, value, value};
    };
    // White zones; a vertical line at x = 20 and a horizontal one at y = 30,
    // drawn in `core` with flanks of `flank` beside them (lighter: a line
    // blurred on the way).
    const auto lines = [&set](std::uint8_t core, std::uint8_t flank) {
        Picture picture;
        picture.width = Width;
        picture.height = Height;
        picture.pixels.assign(std::size_t(Width) * Height, Rgb{255, 255, 255});
        for (int y = 0; y < Height; ++y) {
            set(picture, 19, y, flank);
            set(picture, 21, y, flank);
        }
        for (int x = 0; x < Width; ++x) {
            set(picture, x, 29, flank);
            set(picture, x, 31, flank);
        }
        for (int y = 0; y < Height; ++y) {
            set(picture, 20, y, core);
        }
        for (int x = 0; x < Width; ++x) {
            set(picture, x, 30, core);
        }
        return picture;
    };
    // A grey line one pixel wide between white zones at y = 3: a valley, a
    // border under the automatic rule when the picture has a dark grey
    // pixel, a zone under the exact rule it falls back to otherwise.
    Picture greyOnly = lines(0, 255);
    for (int x = 0; x < Width; ++x) {
        if (x != 20) {
            set(greyOnly, x, 3, 140);
        }
    }
    Picture greyLate = greyOnly;
    set(greyLate, 40, Height - 1, 20);  // a dark grey pixel in the last row
    struct Case {
        const char* name;
        Picture picture;
        const char* zones;  // in the --json record
    };
    const Case cases[] = {
        {"blurred lines", lines(24, 150), "\"zones\":4,"},
        {"black and bright only", FromRows(ThreeZones), "\"zones\":3,"},
        {"a grey line, no dark grey pixel", greyOnly, "\"zones\":4,"},
        {"a grey line, a dark grey pixel in the last row", greyLate, "\"zones\":6,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = (folder / "map.png").string();
        const std::string bmp = (folder / "map.bmp").string();
        WritePicture(png, c.picture);
        WritePicture(bmp, c.picture);
        auto run = [&](const std::string& mode) {
            std::vector<std::string> arguments = {"--black-threshold",
                                                  "auto",
                                                  "--json",
                                                  "--seed",
                                                  "9",
                                                  "--stats",
                                                  (folder / (mode + ".csv")).string()};
            if (!mode.empty()) {
                arguments.push_back(mode);
            }
            arguments.push_back(png);
            arguments.push_back(bmp);
            return Count(arguments);
        };
        const ToolRun whole = run("--no-stream");
        const ToolRun streamed = run("");
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_EQ(streamed.status, 0) << streamed.err;
        const std::vector<std::string> wholeLines = whole.Lines();
        const std::vector<std::string> streamedLines = streamed.Lines();
        ASSERT_EQ(streamedLines.size(), 2u);
        ASSERT_EQ(wholeLines.size(), 2u);
        for (std::size_t i = 0; i < wholeLines.size(); ++i) {
            EXPECT_EQ(WithoutTimes(streamedLines[i]), WithoutTimes(wholeLines[i]));
            EXPECT_NE(wholeLines[i].find(c.zones), std::string::npos) << wholeLines[i];
        }
        EXPECT_EQ(ReadFile(folder / ".csv"), ReadFile(folder / "--no-stream.csv"));
    }
}

// A count whose rows go into runs kept for a picture judges as the whole
// path does, the threshold suggested included, also when the rows have
// near-black pixels only from some row on: the trial under the near-black
// threshold then takes the runs of the rows before it. Here two boxes meet
// at a near-black wall in their last row; without their upper rows each box
// would be a speck and no threshold would be suggested.
TEST_F(CountTool, RowsKeptForAPictureSuggestTheThresholdAsAWholeCount) {
    const std::vector<std::vector<std::string>> maps = {
        {"#######", "#..#..#", "#..#..#", "#..d..#", "#######"},
        {".......", ".#####.", ".#.#.#.", ".#.#.#.", ".#.d.#.", ".#####.", "......."},
        // Near-black pixels in the first row already.
        {"#..d..#", "#..#..#", "#######"},
    };
    int index = 0;
    for (const auto& rows : maps) {
        SCOPED_TRACE("map " + std::to_string(index));
        const std::string stem = (folder / ("kept" + std::to_string(index++))).string();
        WritePicture(stem + ".png", FromRows(rows));
        WritePicture(stem + ".bmp", FromRows(rows));
        for (const std::string& file : {stem + ".png", stem + ".bmp"}) {
            const ToolRun kept = Count({"--json", "--output", file + ".kept.png", file});
            const ToolRun whole =
                Count({"--no-stream", "--json", "--output", file + ".whole.png", file});
            ASSERT_EQ(whole.status, 0) << whole.err;
            ASSERT_EQ(kept.status, 0) << kept.err;
            EXPECT_EQ(WithoutTimes(kept.out), WithoutTimes(whole.out));
        }
    }
    const ToolRun first = Count(
        {"--json", "--output", (folder / "first.png").string(), (folder / "kept0.png").string()});
    EXPECT_NE(first.out.find("\"suggested_black_threshold\":32"), std::string::npos) << first.out;
}

// A file cut short is refused, streamed as whole, and nothing of it counted.
TEST_F(CountTool, AStreamedFileThatEndsEarlyIsRefused) {
    const Picture picture = FromRows(GridRows(40, 30));
    for (const std::string name :
         {"cut.png", "cut.bmp", "cut.ppm", "cut.pgm", "cut.pbm", "cut.tif", "cut.tga"}) {
        SCOPED_TRACE(name);
        const fs::path path = folder / name;
        if (name == "cut.png" || name == "cut.bmp" || name == "cut.tif" || name == "cut.tga") {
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
// runs of a picture read a row at a time, or the picture alone from a second
// reading, exactly as from the whole picture.
TEST_F(CountTool, FilesFromStreamedRowsEqualThoseOfTheWholePicture) {
    const std::vector<std::vector<std::string>> maps = {
        ThreeZones,
        GridRows(9, 6),
        // A ring around a zone, a zone touching itself at a corner, dark
        // pixels that are not borders.
        {"..........", ".######...", ".#dddd#...", ".#d##d#.#.", ".#dddd##..", ".######.#.",
         ".........."},
        // More zones than a palette's colours; no border at all; a border
        // at the first cell.
        GridRows(20, 15),
        {"....", "...."},
        {"#...", "..#.", ".#.."},
    };
    const std::vector<std::vector<std::string>> outputs = {
        // The picture alone: from a second reading of the file.
        {"--seed", "4", "--output", "o.png", "--stats", "s.csv"},
        // The adjacency gathered as the rows pass, alone and beside the
        // picture of a second reading.
        {"--seed", "4", "--adjacency", "a.csv", "--stats", "s.csv"},
        {"--seed", "4", "--adjacency", "a.csv", "--output", "o.png"},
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
                SCOPED_TRACE(file + " " + asked[0] + " " + asked[1] + " " + asked[2]);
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
}  // namespace CountToolTest

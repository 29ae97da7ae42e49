// The count tool's tests share these: maps drawn as text and written as
// picture files, the tool run with posix_spawn (standard input, output and
// error through files), and its lines, exit status and files read back.
//
// Maps are drawn as text: '#' a black border pixel, '.' white, 'r', 'g', 'b'
// red, green, blue (non-black zone pixels of other colours; 'b' is 0, 0, 1,
// just not black), 'd' a dark grey 20, 24, 28 (a border line as JPEG leaves
// it: near black, not black).
#pragma once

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

namespace CountToolTest {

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

inline Picture FromRows(const std::vector<std::string>& rows) {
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
inline void WritePicture(const fs::path& path, const Picture& picture) {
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

inline Picture ReadPicture(const fs::path& path) {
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
inline std::vector<int> LabelZones(const Picture& picture, int& zones) {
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

inline std::string ReadFile(const fs::path& path) {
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
inline const std::vector<std::string> ThreeZones = {
    "..#....", ".#..b..", "#..####", "...#...", "...#...",
};
// Its zones: the upper-left corner (3 cells), the big middle one, the lower
// right (6 cells).

// A grid with a black line every third row and column: 2 x 2 zones.
inline std::vector<std::string> GridRows(int zonesAcross, int zonesDown) {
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

// A JSON record without its stage times, which differ from run to run.
inline std::string WithoutTimes(const std::string& out) {
    return std::regex_replace(out, std::regex(",\"load_ms\".*"), "");
}

}  // namespace CountToolTest

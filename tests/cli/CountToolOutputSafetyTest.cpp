// halvora-count from the outside: its outputs never overwrite an input, a
// failed write keeps the old file and fails the input, every name survives
// the records, and it works with /proc hidden.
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

}  // namespace
}  // namespace CountToolTest

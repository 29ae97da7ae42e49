// The memory a container leaves: control-group folders made here (the
// kernel's own cannot be changed by a test), in both versions, with limits
// on the process's own group or on a parent, and the cache not counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "loader/LoadLimits.h"
#include "support/TemporaryFolder.h"

namespace {

using Orvo::Loader::LoadLimits;
namespace fs = std::filesystem;

constexpr std::uint64_t MB = 1024 * 1024;
// The answer expected when no limit applies: the largest 64-bit value, so it can't be mistaken for
// a real amount of room, and 0 keeps its meaning of no room left.
constexpr std::uint64_t None = std::numeric_limits<std::uint64_t>::max();

struct GroupFile {
    const char* path;  // under the root
    std::string text;
};

struct ContainerCase {
    // Becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
    const char* name;
    std::vector<GroupFile> files;
    // Lines in the form of /proc/self/cgroup, "id:controllers:path"; version 2 has id 0 and no
    // controllers, as in "0::/app".
    std::string membership;
    std::uint64_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ContainerCase.
void PrintTo(const ContainerCase& c, std::ostream* out) {
    *out << c.name;
}

class ContainerMemoryTest : public testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerMemoryTest, TheLeastRoomOverTheGroupAndItsParents) {
    const ContainerCase& c = GetParam();
    HalvoraTest::TemporaryFolder root;
    for (const GroupFile& file : c.files) {
        const fs::path path = root.path / file.path;
        // An ofstream makes no folders; without this the write would fail silently and the case
        // would run with its file absent.
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the limits are read.
        std::ofstream(path) << file.text;
    }
    EXPECT_EQ(LoadLimits::ContainerAvailableMemory(root.path.string(), c.membership), c.expected);
}

std::string Bytes(std::uint64_t megabytes) {
    return std::to_string(megabytes * MB) + "\n";
}

// Room is the limit less the use, with inactive file cache given back: 300 - (120 - 20) = 200 MB
// in the first case. With a parent, the smallest room wins: "a" leaves 500 - 450 = 50 MB while
// "a/b" has no limit. Use of 150 MB under a limit of 100 must give 0, not an unsigned wrap. The
// escaping path has a 1 MB limit at the root, so following it there would give 1 MB instead of
// None.
INSTANTIATE_TEST_SUITE_P(
    Groups, ContainerMemoryTest,
    testing::Values(ContainerCase{"Version2OwnLimit",
                                  {{"app/memory.max", Bytes(300)},
                                   {"app/memory.current", Bytes(120)},
                                   {"app/memory.stat",
                                    "anon 1\ninactive_file " + std::to_string(20 * MB)}},
                                  "0::/app\n",
                                  200 * MB},
                    ContainerCase{"Version2ParentLimitBelowOwn",
                                  {{"a/memory.max", Bytes(500)},
                                   {"a/memory.current", Bytes(450)},
                                   {"a/b/memory.max", "max\n"},
                                   {"a/b/memory.current", Bytes(100)}},
                                  "0::/a/b\n",
                                  50 * MB},
                    ContainerCase{"Version2NoLimit",
                                  {{"a/memory.max", "max\n"}, {"a/memory.current", Bytes(100)}},
                                  "0::/a\n",
                                  None},
                    ContainerCase{"UsedBeyondTheLimit",
                                  {{"a/memory.max", Bytes(100)}, {"a/memory.current", Bytes(150)}},
                                  "0::/a\n",
                                  0},
                    ContainerCase{"Version1MemoryController",
                                  {{"memory/job/memory.limit_in_bytes", Bytes(300)},
                                   {"memory/job/memory.usage_in_bytes", Bytes(100)}},
                                  "4:memory:/job\n0::/\n",
                                  200 * MB},
                    ContainerCase{"NoGroupsListed", {}, "", None},
                    ContainerCase{"AnEscapingPathIsIgnored",
                                  {{"memory.max", Bytes(1)}, {"memory.current", Bytes(0)}},
                                  "0::/../..\n",
                                  None}),
    [](const testing::TestParamInfo<ContainerCase>& testCase) { return testCase.param.name; });

}  // namespace

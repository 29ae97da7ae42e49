#include "loader/LoadLimits.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

namespace Orvo::Loader {

namespace {

// Set at start-up or by tests, read by loads on any thread.
std::atomic<std::uint64_t> memoryLimit{0};
std::atomic<std::uint64_t> callerBytesPerPixel{0};
std::atomic<std::int64_t> baseMilliseconds{LoadLimits::DefaultBaseTime.count()};
std::atomic<std::uint64_t> nanosecondsPerPixel{LoadLimits::DefaultNanosecondsPerPixel};
std::atomic<std::uint64_t> pixelLimit{0};
std::atomic<bool> countToolHint{false};
thread_local const LoadLimits::Admission* currentAdmission = nullptr;

std::uint64_t MachineAvailableMemory();

// The first number of a file ("max" and unreadable: none).
bool ReadNumber(const std::string& path, std::uint64_t& value) {
    std::ifstream in(path);
    return static_cast<bool>(in >> value);
}

// A named value of memory.stat.
std::uint64_t StatValue(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value) {
        if (key == name) {
            return value;
        }
    }
    return 0;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// MemAvailable of /proc/meminfo in bytes (the physical memory when the kernel
// does not say), and no more than the process's control group leaves.
std::uint64_t AvailableMemory() {
    const std::uint64_t container =
        LoadLimits::ContainerAvailableMemory("/sys/fs/cgroup", ReadAll("/proc/self/cgroup"));
    return std::min(MachineAvailableMemory(), container);
}

std::uint64_t MachineAvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") {
            return kilobytes * 1024;
        }
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * pageSize : 0;
}

}  // namespace

// The least room over a group's folder and its parents: limit less use, the
// inactive file cache not counted as use.
static std::uint64_t GroupRoom(const std::string& root, std::string group, const char* limitName,
                               const char* usageName, const char* cacheName) {
    std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
    if (group.empty() || group[0] != '/' || group.find("..") != std::string::npos) {
        return least;
    }
    for (;;) {
        const std::string folder = root + (group == "/" ? std::string() : group);
        std::uint64_t maximum = 0;
        std::uint64_t current = 0;
        if (ReadNumber(folder + "/" + limitName, maximum) &&
            ReadNumber(folder + "/" + usageName, current)) {
            const std::uint64_t cache = StatValue(folder + "/memory.stat", cacheName);
            const std::uint64_t used = current - std::min(current, cache);
            least = std::min(least, maximum - std::min(maximum, used));
        }
        if (group == "/") {
            return least;
        }
        const std::size_t slash = group.rfind('/');
        group = slash == 0 ? std::string("/") : group.substr(0, slash);
    }
}

std::uint64_t LoadLimits::ContainerAvailableMemory(const std::string& root,
                                                   const std::string& membership) {
    // Version 2: "0::/path"; version 1's memory controller: "N:memory:/path".
    std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
    std::istringstream lines(membership);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("0::", 0) == 0) {
            least = std::min(least, GroupRoom(root, line.substr(3), "memory.max", "memory.current",
                                              "inactive_file"));
        }
        const std::size_t memory = line.find(":memory:");
        if (memory != std::string::npos) {
            least = std::min(
                least, GroupRoom(root + "/memory", line.substr(memory + 8), "memory.limit_in_bytes",
                                 "memory.usage_in_bytes", "total_inactive_file"));
        }
    }
    return least;
}

void LoadLimits::SetMemoryLimit(std::uint64_t bytes) {
    memoryLimit = bytes;
}

std::uint64_t LoadLimits::GetMemoryLimit() {
    return memoryLimit;
}

std::uint64_t LoadLimits::EffectiveMemoryLimit() {
    const std::uint64_t limit = memoryLimit;
    return limit != 0 ? limit : AvailableMemory();
}

void LoadLimits::SetCallerBytesPerPixel(std::uint64_t bytes) {
    callerBytesPerPixel = bytes;
}

std::uint64_t LoadLimits::GetBytesPerPixel() {
    return LoaderBytesPerPixel + callerBytesPerPixel;
}

void LoadLimits::SetPixelLimit(std::uint64_t pixels) {
    pixelLimit = pixels;
}

std::uint64_t LoadLimits::GetPixelLimit() {
    return pixelLimit;
}

void LoadLimits::SetCountToolHint(bool hint) {
    countToolHint = hint;
}

bool LoadLimits::GetCountToolHint() {
    return countToolHint;
}

LoadLimits::ScopedAdmission::ScopedAdmission(Admission admission)
    : held(std::move(admission)), previous(currentAdmission) {
    currentAdmission = held ? &held : nullptr;
}

LoadLimits::ScopedAdmission::~ScopedAdmission() {
    currentAdmission = previous;
}

const LoadLimits::Admission* LoadLimits::CurrentAdmission() {
    return currentAdmission;
}

void LoadLimits::SetBaseTime(std::chrono::milliseconds base) {
    baseMilliseconds = std::max<std::int64_t>(base.count(), 1);
}

std::chrono::milliseconds LoadLimits::GetBaseTime() {
    return std::chrono::milliseconds(baseMilliseconds.load());
}

void LoadLimits::SetNanosecondsPerPixel(std::uint64_t nanoseconds) {
    nanosecondsPerPixel = nanoseconds;
}

std::uint64_t LoadLimits::GetNanosecondsPerPixel() {
    return nanosecondsPerPixel;
}

std::chrono::milliseconds LoadLimits::DeadlineFor(std::uint64_t pixels) {
    const double allowance =
        static_cast<double>(pixels) * static_cast<double>(nanosecondsPerPixel.load()) / 1e6;
    const double total = static_cast<double>(baseMilliseconds.load()) + allowance;
    // A day is past any picture the memory admits.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(total, 86400000.0)));
}

}  // namespace Orvo::Loader

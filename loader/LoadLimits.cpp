/*
 * Holds the process-wide settings that bound a load and works out from them how much memory and
 * time it may take. The settings are atomics, each read on its own, so two of them changed
 * together may be seen half changed. Without a set memory limit, the room is what the machine has
 * available, lowered to what the tightest control group leaves. A deadline is the base time plus
 * an allowance per pixel, which is either set or chosen by the file's extension. Admissions are
 * kept per thread and nest by scope.
 */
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
// Zero leaves the rate to the extension table, or to the slowest rate where no path is known.
std::atomic<std::uint64_t> nanosecondsPerPixel{LoadLimits::DefaultNanosecondsPerPixel};
std::atomic<std::uint64_t> pixelLimit{0};
std::atomic<bool> countToolHint{false};
// Points into a living ScopedAdmission of this thread; other threads do not see it and start with
// null.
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
    // Reads pairs of name and number and stops at the first that does not fit. A missing name
    // gives 0, so GroupRoom then counts the whole usage as used.
    while (in >> key >> value) {
        if (key == name) {
            return value;
        }
    }
    return 0;
}

// An unreadable file gives an empty text, which ContainerAvailableMemory takes as no group and so
// no bound.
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
    // Relies on the lines up to MemAvailable having three words: name, number and unit.
    while (meminfo >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") {
            return kilobytes * 1024;
        }
    }
    // sysconf answers -1 on failure, so both values are checked before the cast to unsigned.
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
    // The path is appended to root, so it must be absolute and may not climb out with "..". A
    // refused path sets no bound.
    if (group.empty() || group[0] != '/' || group.find("..") != std::string::npos) {
        return least;
    }
    // A parent's limit binds its children too, so the walk goes from "/a/b" to "/a" to "/". A
    // level whose limit is "max" or unreadable is passed over.
    for (;;) {
        const std::string folder = root + (group == "/" ? std::string() : group);
        std::uint64_t maximum = 0;
        std::uint64_t current = 0;
        if (ReadNumber(folder + "/" + limitName, maximum) &&
            ReadNumber(folder + "/" + usageName, current)) {
            const std::uint64_t cache = StatValue(folder + "/memory.stat", cacheName);
            // The files are read one after another, so the cache may exceed the usage; the inner
            // minimum keeps the subtraction from wrapping. With limit 1000, usage 900 and cache
            // 300, 600 is used and 400 is left. Usage above the limit leaves 0.
            const std::uint64_t used = current - std::min(current, cache);
            least = std::min(least, maximum - std::min(maximum, used));
        }
        if (group == "/") {
            return least;
        }
        const std::size_t slash = group.rfind('/');
        // The leading slash is kept through every step, so rfind finds one and the loop reaches
        // "/".
        group = slash == 0 ? std::string("/") : group.substr(0, slash);
    }
}

std::uint64_t LoadLimits::ContainerAvailableMemory(const std::string& root,
                                                   const std::string& membership) {
    // Version 2: "0::/path"; version 1's memory controller: "N:memory:/path".
    std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
    // Both kinds of line may occur together, and the smallest room wins. "5:memory:/box" yields
    // "/box", the 8 skipped characters being ":memory:". With no limit found, the largest value is
    // returned.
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
    // One copy serves both the test and the answer, so a change by another thread cannot slip a 0
    // between them. Without a set limit, memory is measured anew on each call.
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
    // An empty admission installs null and so hides an outer one for this scope. The pointer leads
    // into this object, which must therefore stay where it is.
    currentAdmission = held ? &held : nullptr;
}

LoadLimits::ScopedAdmission::~ScopedAdmission() {
    // Scopes must end in reverse order on the thread that opened them, or a pointer to a dead
    // admission could be put back.
    currentAdmission = previous;
}

const LoadLimits::Admission* LoadLimits::CurrentAdmission() {
    return currentAdmission;
}

void LoadLimits::SetBaseTime(std::chrono::milliseconds base) {
    // Zero and negative times become 1 millisecond.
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

namespace {

// Each checked format's allowance per pixel: three times the median rate of a
// whole load of a 2048 x 2048 picture of noise through the decoder, measured
// at a load average of 5 to 7 on the 2-core machine (bench/README.md; the
// same format moves by 2 to 3 times with the machine's load). JPEG: the
// progressive form's, the slower.
struct FormatAllowance {
    std::string_view extension;
    std::uint64_t nanoseconds;
};

// Extensions stand in lower case without the dot, as the lookup compares them exactly after
// lowering the path's own.
constexpr FormatAllowance Allowances[] = {
    {"bmp", 200},   {"png", 300}, {"tif", 370}, {"tiff", 370}, {"jpg", 700},
    {"jpeg", 700},  {"jpe", 700}, {"gif", 340}, {"webp", 660}, {"xpm", 1000},
    {"pfm", 740},   {"exr", 470}, {"hdr", 370}, {"psd", 210},  {"tga", 290},
    {"targa", 290}, {"ppm", 270}, {"pgm", 270}, {"pbm", 270},
};

}  // namespace

std::uint64_t LoadLimits::NanosecondsPerPixelFor(std::string_view path) {
    if (const std::uint64_t set = nanosecondsPerPixel; set != 0) {
        return set;
    }
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: in "/v1.2/picture" the dot is at 3 and the
    // slash at 5, so there is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) {
        return SlowestNanosecondsPerPixel;
    }
    std::string extension(path.substr(dot + 1));
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    for (const FormatAllowance& allowance : Allowances) {
        if (allowance.extension == extension) {
            return allowance.nanoseconds;
        }
    }
    return SlowestNanosecondsPerPixel;
}

std::chrono::milliseconds LoadLimits::DeadlineFor(std::uint64_t pixels) {
    const std::uint64_t set = nanosecondsPerPixel;
    return DeadlineFor(pixels, set != 0 ? set : SlowestNanosecondsPerPixel);
}

std::chrono::milliseconds LoadLimits::DeadlineFor(std::uint64_t pixels, std::uint64_t nanoseconds) {
    // Doubles keep a huge product from wrapping. 12000000 pixels at 300 nanoseconds give 3600
    // milliseconds, which with a base of 10000 makes 13600. The cap is applied before the cast,
    // since a double beyond the integer's range has no defined conversion.
    const double allowance = static_cast<double>(pixels) * static_cast<double>(nanoseconds) / 1e6;
    const double total = static_cast<double>(baseMilliseconds.load()) + allowance;
    // A day is past any picture the memory admits.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(total, 86400000.0)));
}

}  // namespace Orvo::Loader

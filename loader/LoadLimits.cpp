#include "loader/LoadLimits.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

namespace Orvo::Loader {

namespace {

// Set at start-up or by tests, read by loads on any thread.
std::atomic<std::uint64_t> memoryLimit{0};
std::atomic<std::uint64_t> callerBytesPerPixel{0};
std::atomic<std::int64_t> baseMilliseconds{LoadLimits::DefaultBaseTime.count()};
std::atomic<std::uint64_t> nanosecondsPerPixel{LoadLimits::DefaultNanosecondsPerPixel};
std::atomic<std::uint64_t> pixelLimit{0};
std::atomic<bool> countToolHint{false};

// MemAvailable of /proc/meminfo in bytes; the physical memory when the kernel
// does not say.
std::uint64_t AvailableMemory() {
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

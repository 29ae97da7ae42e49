// Orvo::Loader::LoadLimits: what one load of a picture may claim.
//
// Memory: a picture is refused before any pixel is decoded when the memory its
// pixels need (the loader's own bytes per pixel plus those the caller declares
// for what it builds from the picture) exceeds the memory limit, by default
// the machine's available memory (MemAvailable) at each load, or less when
// the process's control group (a container) leaves less. The caller that
// spends memory per pixel says how much at start-up (SetCallerBytesPerPixel);
// the loader does not guess it.
//
// Time: the decoder gets a wall-clock deadline of a base (10 s) plus an
// allowance per declared pixel of the file's format: three times the rate
// measured for that format on a loaded 2-core machine (bench/README.md), so
// that a decoder stuck on a large picture of a fast format is stopped near
// the time that format really takes, not the slowest one's. The allowance
// starts only once the decoder has read the picture's header: a picture that
// declares little but decodes slowly is stopped at the base.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Orvo::Loader {

class LoadLimits {
public:
    // The loader's own memory per pixel: the raster (4) and the mapped
    // transfer while it is copied (4).
    static constexpr std::uint64_t LoaderBytesPerPixel = 8;
    // The largest picture file read.
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{1} << 30;
    static constexpr std::chrono::milliseconds DefaultBaseTime{10000};
    // 0: each format's own allowance.
    static constexpr std::uint64_t DefaultNanosecondsPerPixel = 0;
    // The allowance of a format whose rate was not measured: the slowest
    // measured one's.
    static constexpr std::uint64_t SlowestNanosecondsPerPixel = 1000;

    // The memory a load may claim, in bytes; 0 means the available memory of
    // the machine at the time of each load.
    static void SetMemoryLimit(std::uint64_t bytes);
    static std::uint64_t GetMemoryLimit();
    static std::uint64_t EffectiveMemoryLimit();

    // What the control groups still let this process take: over the group
    // named in `membership` (the text of /proc/self/cgroup) and each of its
    // parents under `root` (/sys/fs/cgroup), the least of the limit less the
    // memory in use, the inactive file cache not counted as use: version 2's
    // memory.max and memory.current, version 1's memory controller (under
    // root/memory) with memory.limit_in_bytes and memory.usage_in_bytes. The
    // largest number when no group sets a limit or none can be read.
    static std::uint64_t ContainerAvailableMemory(const std::string& root,
                                                  const std::string& membership);

    // The bytes per pixel the caller spends on a loaded picture (its map, say).
    static void SetCallerBytesPerPixel(std::uint64_t bytes);
    // The loader's and the caller's together.
    static std::uint64_t GetBytesPerPixel();

    // The most pixels the caller can hold whatever the memory (the viewer's
    // raster); 0, the default, for no such limit. A larger picture is refused
    // before it is decoded.
    static void SetPixelLimit(std::uint64_t pixels);
    static std::uint64_t GetPixelLimit();
    // Whether a picture refused as too large is said to be countable by
    // halvora-count (the viewer's message); off by default.
    static void SetCountToolHint(bool hint);
    static bool GetCountToolHint();

    // Admission: a caller that loads several pictures at once and holds
    // memory for each is asked, with the pixels the picture's header
    // declares, before any pixel is decoded; the call returns once the caller
    // has the memory. The decoder waits meanwhile, and the wait is not taken
    // from its deadline. Set for the loads of the current thread while a
    // ScopedAdmission lives; a picture whose size is known only once decoded
    // is not announced.
    using Admission = std::function<void(std::uint64_t pixels)>;
    class ScopedAdmission {
    public:
        explicit ScopedAdmission(Admission admission);
        ~ScopedAdmission();
        ScopedAdmission(const ScopedAdmission&) = delete;
        ScopedAdmission& operator=(const ScopedAdmission&) = delete;

    private:
        Admission held;
        const Admission* previous;
    };
    // The current thread's admission, or null.
    static const Admission* CurrentAdmission();

    // The wall-clock base of the deadline and the allowance per pixel (0,
    // the default: each format's own).
    static void SetBaseTime(std::chrono::milliseconds base);
    static std::chrono::milliseconds GetBaseTime();
    static void SetNanosecondsPerPixel(std::uint64_t nanoseconds);
    static std::uint64_t GetNanosecondsPerPixel();
    // The allowance per pixel of a file of this name: the one set, or its
    // format's own by the name's extension (the decoder refuses content of
    // another format than the name's), or the slowest one's.
    static std::uint64_t NanosecondsPerPixelFor(std::string_view path);
    // The deadline of a picture that declares `pixels` pixels, at an
    // allowance per pixel (by default the one set, or the slowest one's).
    static std::chrono::milliseconds DeadlineFor(std::uint64_t pixels);
    static std::chrono::milliseconds DeadlineFor(std::uint64_t pixels,
                                                 std::uint64_t nanosecondsPerPixel);
};

}  // namespace Orvo::Loader

// Progress and cancellation of long work, reported from inside the core.
//
// The viewer runs an open (load, map, count, rendering preparation) on a
// worker thread and shows how far it is; the count tool may show files done.
// The core does not know who listens: long loops report their progress to the
// monitor installed on the calling thread, and ask it whether the user has
// cancelled. Without a monitor (the default on every thread) reports go
// nowhere and nothing is ever cancelled, so the documented behaviour is the
// same as before.
//
// A loop that sees a cancel request stops at the next convenient point (the
// next row, the next poll of the decoder) by throwing WorkCancelled. That type
// is deliberately not an Exception, a std::exception or a ToolkitException:
// the handler convention lets it pass untouched, so no box is shown, and the
// code that started the work catches it.
//
// Contents:
//   WorkStage           what is being done
//   WorkMonitor         the listener a thread reports to (and asks about a cancel)
//   WorkCancelled       thrown when the user cancelled; passes every handler
//   SetWorkMonitor, GetWorkMonitor    the calling thread's monitor
//   ReportWork, IsWorkCancelled, ThrowIfWorkCancelled    what long loops call
//   ScopedWorkMonitor   installs a monitor for a scope
//   ScopedWorkPart      one part of a longer piece of work, scaled into it
#pragma once

#include <cstdint>

namespace Orvo::Error {

// What is being done; a listener may weight the stages of one open.
enum class WorkStage {
    Reading,      // bytes of the picture file read
    Decoding,     // the decoder at work (done/total may stay 0 until it answers)
    Converting,   // rows of pixels copied into the raster
    Preparing,    // bytes of the map's memory made ready (large maps only)
    Building,     // rows of map cells built
    Counting,     // rows labelled or zones filled
    Painting,     // rows of map cells given their zone's colour
    Rendering,    // rows of the processed picture made
    Writing,      // rows of a picture written to its file (twice for a palette picture)
    Recolouring,  // the displayed zones given other colours (the whole of that command)
};

class WorkMonitor {
public:
    virtual ~WorkMonitor() = default;
    // done out of total units of the stage (total 0: unknown). Called often:
    // keep it cheap and thread-safe towards the listener.
    virtual void Report(WorkStage stage, std::uint64_t done, std::uint64_t total) = 0;
    // True once the work should stop.
    virtual bool IsCancelled() const = 0;
};

// Thrown by long work that found IsCancelled true.
struct WorkCancelled {};

// Installs the monitor of the calling thread (nullptr: none) and answers the
// one it replaces. The monitor is not owned.
WorkMonitor* SetWorkMonitor(WorkMonitor* monitor);
WorkMonitor* GetWorkMonitor();

// Forwards to the calling thread's monitor, if any.
void ReportWork(WorkStage stage, std::uint64_t done, std::uint64_t total);
bool IsWorkCancelled();
// Throws WorkCancelled when the calling thread's work has been cancelled.
void ThrowIfWorkCancelled();

// Installs a monitor for one scope and puts the previous one back.
class ScopedWorkMonitor {
public:
    explicit ScopedWorkMonitor(WorkMonitor* monitor) : previous(SetWorkMonitor(monitor)) {}
    ~ScopedWorkMonitor() { SetWorkMonitor(previous); }
    ScopedWorkMonitor(const ScopedWorkMonitor&) = delete;
    ScopedWorkMonitor& operator=(const ScopedWorkMonitor&) = delete;

private:
    WorkMonitor* previous;
};

// A part of a stage made of steps that report on scales of their own (a
// pass over rows, then another): installed for one step, it forwards every
// report made in its scope, whatever its stage, to the monitor it replaces
// as the part-th of `parts` equal parts of `stage`. Cancels are followed,
// or ignored for a step that must run to its end once begun.
class ScopedWorkPart final : public WorkMonitor {
public:
    enum class Cancels { Follow, Ignore };

    ScopedWorkPart(WorkStage stage, std::uint64_t part, std::uint64_t parts,
                   Cancels cancels = Cancels::Follow);
    ~ScopedWorkPart() override;
    ScopedWorkPart(const ScopedWorkPart&) = delete;
    ScopedWorkPart& operator=(const ScopedWorkPart&) = delete;

    void Report(WorkStage stage, std::uint64_t done, std::uint64_t total) override;
    bool IsCancelled() const override;

private:
    static constexpr std::uint64_t Units = 1 << 20;  // of one part
    WorkMonitor* outer;
    WorkStage target;
    std::uint64_t part;
    std::uint64_t parts;
    Cancels cancels;
};

}  // namespace Orvo::Error

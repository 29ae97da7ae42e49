// The calling thread's work monitor (see WorkProgress.h).
#include "error/WorkProgress.h"

#include <algorithm>

namespace Orvo::Error {

namespace {
thread_local WorkMonitor* currentMonitor = nullptr;
}

WorkMonitor* SetWorkMonitor(WorkMonitor* monitor) {
    WorkMonitor* previous = currentMonitor;
    currentMonitor = monitor;
    return previous;
}

WorkMonitor* GetWorkMonitor() {
    return currentMonitor;
}

void ReportWork(WorkStage stage, std::uint64_t done, std::uint64_t total) {
    if (currentMonitor != nullptr) {
        currentMonitor->Report(stage, done, total);
    }
}

bool IsWorkCancelled() {
    return currentMonitor != nullptr && currentMonitor->IsCancelled();
}

void ThrowIfWorkCancelled() {
    if (IsWorkCancelled()) {
        throw WorkCancelled{};
    }
}

ScopedWorkPart::ScopedWorkPart(WorkStage stage, std::uint64_t partIndex, std::uint64_t partCount,
                               Cancels cancelling)
    : outer(SetWorkMonitor(this)),
      target(stage),
      part(partIndex),
      parts(partCount == 0 ? 1 : partCount),
      cancels(cancelling) {
    // The part's start, so a step that reports nothing still moves the work.
    Report(stage, 0, 1);
}

// Runs during unwinding too, so a cancelled part also reports its end. Parts must be destroyed in
// reverse order of construction, or a destroyed monitor could be put back.
ScopedWorkPart::~ScopedWorkPart() {
    Report(target, 1, 1);
    SetWorkMonitor(outer);
}

// With part 1 (counted from 0) of 4, a report of 50 out of 100 gives within 524288 and forwards
// 1572864 of 4194304, which is 37.5 percent.
void ScopedWorkPart::Report(WorkStage, std::uint64_t done, std::uint64_t total) {
    if (outer == nullptr) {
        return;
    }
    std::uint64_t within = 0;
    if (total > 0) {
        // Dividing as doubles first avoids the 64-bit overflow that done * Units could reach; a
        // total of 0 stays at the part's start.
        within = static_cast<std::uint64_t>(static_cast<double>(std::min(done, total)) /
                                            static_cast<double>(total) * Units);
    }
    outer->Report(target, std::min(part, parts) * Units + within, parts * Units);
}

// A part nested inside asks this one, so Ignore here also hides a cancel from it.
bool ScopedWorkPart::IsCancelled() const {
    return cancels == Cancels::Follow && outer != nullptr && outer->IsCancelled();
}

}  // namespace Orvo::Error

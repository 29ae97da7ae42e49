// The calling thread's work monitor (see WorkProgress.h).
#include "error/WorkProgress.h"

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

}  // namespace Orvo::Error

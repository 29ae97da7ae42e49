// OpenWorkMonitor: the stages of one open on one scale (see OpenWorkMonitor.h).
#include "app/OpenWorkMonitor.h"

#include <algorithm>

namespace {

using Orvo::Error::WorkStage;

struct Share {
    int start;
    int width;
};

Share ShareOf(WorkStage stage) {
    switch (stage) {
        case WorkStage::Reading:
            return {0, 50};
        case WorkStage::Decoding:
            return {50, 300};
        case WorkStage::Converting:
            return {350, 100};
        case WorkStage::Preparing:
            return {450, 50};
        case WorkStage::Building:
            return {500, 150};
        case WorkStage::Counting:
            return {650, 200};
        case WorkStage::Painting:
            return {850, 50};
        case WorkStage::Rendering:
            return {900, 100};
        case WorkStage::Writing:
            return {0, OpenWorkMonitor::ProgressEnd};  // no open writes: a save is all writing
        case WorkStage::Recolouring:
            return {0, OpenWorkMonitor::ProgressEnd};  // a command of its own
    }
    return {0, 0};
}

}  // namespace

void OpenWorkMonitor::Report(WorkStage stage, std::uint64_t done, std::uint64_t total) {
    const Share share = ShareOf(stage);
    int value = share.start;
    if (total > 0) {
        const std::uint64_t part = std::min(done, total);
        // In floating point: done * width may not fit 64 bits for byte counts.
        value +=
            static_cast<int>(static_cast<double>(part) / static_cast<double>(total) * share.width);
    }
    value = std::min(value, ProgressEnd);
    int seen = progress.load(std::memory_order_relaxed);
    while (value > seen &&
           !progress.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

bool OpenWorkMonitor::IsCancelled() const {
    return cancelled.load(std::memory_order_relaxed);
}

void OpenWorkMonitor::Cancel() {
    cancelled.store(true, std::memory_order_relaxed);
}

int OpenWorkMonitor::GetProgress() const {
    return progress.load(std::memory_order_relaxed);
}

// OpenWorkMonitor: how far one open command's work is, and whether the user
// has cancelled it.
//
// Installed on the worker thread that loads, builds, counts and renders; the
// core reports each stage's done/total to it and asks it whether to stop. The
// window reads the progress from its own thread and cancels from there, so
// both fields are atomics and every call is cheap.
//
// The stages of one open share one scale, 0 to ProgressEnd, in their fixed
// order, each with a share near its part of the time a large map takes:
//
//   reading 5% | decoding 30% | converting 10% | preparing 5% | building 15% |
//   counting 20% | painting 5% | rendering 10%
//
// A report moves the progress within its stage's share; a stage of unknown
// total stays at the start of its share. Writing, which no open does, is the
// whole scale: the save of a processed map, run the same way, shows it, and
// so is Recolouring, the switch of the displayed colours. The
// progress never goes back.
#pragma once

#include <atomic>
#include <cstdint>

#include "error/WorkProgress.h"

class OpenWorkMonitor final : public Orvo::Error::WorkMonitor {
public:
    static constexpr int ProgressEnd = 1000;

    void Report(Orvo::Error::WorkStage stage, std::uint64_t done, std::uint64_t total) override;
    bool IsCancelled() const override;

    // Asks the work to stop; any thread.
    void Cancel();
    // 0 to ProgressEnd; any thread.
    int GetProgress() const;

private:
    std::atomic<bool> cancelled{false};
    std::atomic<int> progress{0};
};

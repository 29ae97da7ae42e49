// A work monitor for tests: records every progress report and asks to cancel
// once a chosen stage reports a chosen amount done.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "error/WorkProgress.h"

namespace HalvoraTest {

class RecordingMonitor final : public Orvo::Error::WorkMonitor {
public:
    struct Entry {
        Orvo::Error::WorkStage stage;
        std::uint64_t done;
        std::uint64_t total;
    };

    void Report(Orvo::Error::WorkStage stage, std::uint64_t done, std::uint64_t total) override {
        reports.push_back({stage, done, total});
        if (cancelStage && stage == *cancelStage && done >= cancelAt) {
            cancelled = true;
        }
    }
    bool IsCancelled() const override { return cancelled; }

    // The reports of one stage, in order.
    std::vector<Entry> Of(Orvo::Error::WorkStage stage) const {
        std::vector<Entry> found;
        for (const Entry& entry : reports) {
            if (entry.stage == stage) {
                found.push_back(entry);
            }
        }
        return found;
    }

    std::vector<Entry> reports;
    std::optional<Orvo::Error::WorkStage> cancelStage;
    std::uint64_t cancelAt = 0;
    bool cancelled = false;
};

}  // namespace HalvoraTest

// Progress and cancellation: reports reach the calling thread's monitor only,
// and a cancel passes through the handler convention without a box.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "error/Handlers.h"
#include "error/WorkProgress.h"
#include "support/RecordingPresenter.h"

namespace {

using namespace Orvo::Error;

class RecordingMonitor final : public WorkMonitor {
public:
    void Report(WorkStage stage, std::uint64_t done, std::uint64_t total) override {
        reports.push_back({stage, done, total});
    }
    bool IsCancelled() const override { return cancelled; }

    struct Entry {
        WorkStage stage;
        std::uint64_t done;
        std::uint64_t total;
    };
    std::vector<Entry> reports;
    bool cancelled = false;
};

TEST(WorkProgressTest, ReportsGoToTheMonitorOfTheCallingThreadOnly) {
    RecordingMonitor monitor;
    ScopedWorkMonitor scope(&monitor);
    ReportWork(WorkStage::Building, 3, 10);
    std::thread other([] {
        EXPECT_EQ(GetWorkMonitor(), nullptr);
        ReportWork(WorkStage::Counting, 1, 2);  // no monitor here: goes nowhere
        EXPECT_FALSE(IsWorkCancelled());
    });
    other.join();
    ASSERT_EQ(monitor.reports.size(), 1u);
    EXPECT_EQ(monitor.reports[0].stage, WorkStage::Building);
    EXPECT_EQ(monitor.reports[0].done, 3u);
    EXPECT_EQ(monitor.reports[0].total, 10u);
}

TEST(WorkProgressTest, TheScopePutsThePreviousMonitorBack) {
    RecordingMonitor outer;
    RecordingMonitor inner;
    ScopedWorkMonitor outerScope(&outer);
    {
        ScopedWorkMonitor innerScope(&inner);
        EXPECT_EQ(GetWorkMonitor(), &inner);
    }
    EXPECT_EQ(GetWorkMonitor(), &outer);
}

// A step of two parts, the second made of two parts of its own: every
// report lands in its part of the one stage named, whatever stage the work
// inside reported, and a part that ignores cancels hides the cancel.
TEST(WorkProgressTest, PartsMapTheirReportsIntoTheirShareOfOneStage) {
    RecordingMonitor monitor;
    ScopedWorkMonitor scope(&monitor);
    // The reports as fractions of the Rendering stage.
    auto fractions = [&] {
        std::vector<double> seen;
        for (const RecordingMonitor::Entry& entry : monitor.reports) {
            EXPECT_EQ(entry.stage, WorkStage::Rendering);
            seen.push_back(static_cast<double>(entry.done) / static_cast<double>(entry.total));
        }
        monitor.reports.clear();
        return seen;
    };
    {
        const ScopedWorkPart first(WorkStage::Rendering, 0, 2);
        ReportWork(WorkStage::Counting, 1, 2);
    }
    EXPECT_EQ(fractions(), (std::vector<double>{0.0, 0.25, 0.5}));
    {
        const ScopedWorkPart second(WorkStage::Rendering, 1, 2);
        {
            const ScopedWorkPart inner(WorkStage::Building, 1, 2);
            ReportWork(WorkStage::Converting, 1, 2);
            monitor.cancelled = true;
            EXPECT_TRUE(IsWorkCancelled());
            const ScopedWorkPart toTheEnd(WorkStage::Building, 0, 1,
                                          ScopedWorkPart::Cancels::Ignore);
            EXPECT_FALSE(IsWorkCancelled());
        }
        EXPECT_TRUE(IsWorkCancelled());
    }
    // The second half: its start, its inner part's start, three quarters of
    // that, the part that ignores cancels (the whole inner part), the ends.
    EXPECT_EQ(fractions(), (std::vector<double>{0.5, 0.75, 0.875, 0.75, 1.0, 1.0, 1.0}));
    EXPECT_EQ(GetWorkMonitor(), &monitor);
}

TEST(WorkProgressTest, ACancelPassesThroughTheHandlersWithoutABox) {
    HalvoraTest::RecordingPresenter presenter;
    RecordingMonitor monitor;
    ScopedWorkMonitor scope(&monitor);
    EXPECT_NO_THROW(ThrowIfWorkCancelled());
    monitor.cancelled = true;
    EXPECT_THROW(RunHandled(u"Harita İşleme Hatası", 0,
                            [] {
                                ThrowIfWorkCancelled();
                                return 1;
                            }),
                 WorkCancelled);
    EXPECT_TRUE(presenter.boxes.empty());
}

}  // namespace

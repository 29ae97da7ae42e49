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

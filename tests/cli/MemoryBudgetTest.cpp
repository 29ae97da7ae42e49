// MemoryBudget: files counted at once wait for memory, except the file whose
// turn it is, so a run never stalls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "cli/MemoryBudget.h"

namespace {

using Orvo::Count::MemoryBudget;
using namespace std::chrono_literals;

// Reserves on a thread of its own; `granted` turns true once it has. A
// waiter still waiting at its end is given its turn, so the test ends even
// when the budget is wrong.
class Waiter {
public:
    Waiter(MemoryBudget& budget, std::size_t index, std::uint64_t bytes)
        : owner(budget), file(index), thread([this, bytes] {
              owner.Reserve(file, bytes);
              granted = true;
          }) {}
    ~Waiter() {
        if (!granted) {
            owner.SetTurn(file);
        }
        thread.join();
    }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // True when granted within a generous time.
    bool GrantedSoon() const {
        for (int i = 0; i < 400 && !granted; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return granted;
    }
    bool Granted() const { return granted; }

private:
    MemoryBudget& owner;
    std::size_t file;
    std::atomic<bool> granted{false};
    std::thread thread;
};

TEST(MemoryBudget, AFileWaitsUntilItsMemoryIsGivenBack) {
    MemoryBudget budget(100);
    budget.SetTurn(0);
    budget.Reserve(0, 60);  // file 0, whose turn it is
    Waiter second(budget, 1, 50);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(second.Granted()) << "60 + 50 bytes exceed the limit of 100";
    budget.Release(60);
    EXPECT_TRUE(second.GrantedSoon());
    budget.Release(50);
}

TEST(MemoryBudget, TheFileWhoseTurnItIsNeverWaits) {
    MemoryBudget budget(100);
    budget.SetTurn(0);
    // File 1 holds memory while it waits for file 0 to be done (its rows go
    // to the CSV after file 0's): file 0 must get its memory all the same.
    budget.Reserve(1, 90);
    Waiter first(budget, 0, 80);
    EXPECT_TRUE(first.GrantedSoon());
    // A later file waits; when its turn comes it goes on, over the limit.
    Waiter third(budget, 2, 80);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(third.Granted());
    budget.SetTurn(2);
    EXPECT_TRUE(third.GrantedSoon());
    budget.Release(90);
    budget.Release(80);
    budget.Release(80);
}

TEST(MemoryBudget, AReservationLargerThanTheLimitAloneGoesOn) {
    MemoryBudget budget(100);
    budget.SetTurn(0);
    Waiter large(budget, 3, 500);  // not its turn, but nothing else is held
    EXPECT_TRUE(large.GrantedSoon());
    budget.Release(500);
    // A reservation held for a scope is given back at its end.
    auto held = std::make_unique<MemoryBudget::Reservation>(&budget, 4, 70);
    Waiter next(budget, 5, 40);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(next.Granted());
    held.reset();
    EXPECT_TRUE(next.GrantedSoon());
    budget.Release(40);
}

// Memory that grows while a file is read is counted at once, over the limit
// if it must (the file holds it already), and later files wait for it.
TEST(MemoryBudget, MemoryCoveredWhileReadingIsReservedWithoutWaiting) {
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    MemoryBudget budget(4 * MiB);
    budget.SetTurn(0);
    auto reading = std::make_unique<MemoryBudget::Reservation>(&budget, 2, MiB);
    reading->Cover(MiB / 2);  // within what is reserved: nothing changes
    EXPECT_EQ(budget.GetUsed(), MiB);
    reading->Cover(3 * MiB + 1);
    EXPECT_GE(budget.GetUsed(), 3 * MiB + 1);
    EXPECT_EQ(budget.GetUsed(), reading->GetBytes());
    Waiter later(budget, 3, MiB);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(later.Granted()) << "the covered memory leaves too little";
    // Not the file's turn and over the limit: counted all the same.
    reading->Cover(10 * MiB);
    EXPECT_GE(budget.GetPeakUsed(), 10 * MiB);
    reading.reset();
    EXPECT_TRUE(later.GrantedSoon());
    budget.Release(MiB);
    EXPECT_EQ(budget.GetUsed(), 0u);
}

}  // namespace

// The budget: one counter of reserved bytes under a mutex, waiters woken on
// every release and change of turn.
#include "cli/MemoryBudget.h"

#include <algorithm>

namespace Orvo::Count {

void MemoryBudget::Reserve(std::size_t index, std::uint64_t bytes) {
    std::unique_lock lock(mutex);
    // Any one of three conditions lets a file go on. With nothing reserved, even a request above
    // the limit passes, as waiting could not make more room. A file at or before the turn passes
    // whatever is used, so used may exceed the limit.
    changed.wait(lock, [&] { return used == 0 || index <= turn || used + bytes <= limit; });
    used += bytes;
    peak = std::max(peak, used);
}

void MemoryBudget::Add(std::uint64_t bytes) {
    std::lock_guard lock(mutex);
    // No waiter is woken: a larger used cannot make a reservation fit.
    used += bytes;
    peak = std::max(peak, used);
}

std::uint64_t MemoryBudget::GetUsed() {
    std::lock_guard lock(mutex);
    return used;
}

std::uint64_t MemoryBudget::GetPeakUsed() {
    std::lock_guard lock(mutex);
    return peak;
}

void MemoryBudget::Release(std::uint64_t bytes) {
    {
        std::lock_guard lock(mutex);
        used -= std::min(used, bytes);
    }
    // All waiters are woken, since each waits with its own size and index and a single one woken
    // might still not fit.
    changed.notify_all();
}

void MemoryBudget::SetTurn(std::size_t index) {
    {
        std::lock_guard lock(mutex);
        turn = index;
    }
    changed.notify_all();
}

MemoryBudget::Reservation::Reservation(MemoryBudget* owner, std::size_t index, std::uint64_t size)
    : budget(owner), bytes(size) {
    if (budget != nullptr) {
        budget->Reserve(index, bytes);
    }
}

void MemoryBudget::Reservation::Cover(std::uint64_t held) {
    if (held <= bytes) {
        return;
    }
    // From 16 MiB, a need of 16.5 MiB grows to 18 MiB, the eighth exceeding the 1 MiB step.
    const std::uint64_t grown = std::max({held, bytes + CoverStep, bytes + bytes / 8});
    if (budget != nullptr) {
        budget->Add(grown - bytes);
    }
    bytes = grown;
}

MemoryBudget::Reservation::~Reservation() {
    if (budget != nullptr) {
        // Gives back the growth made by Cover too.
        budget->Release(bytes);
    }
}

}  // namespace Orvo::Count

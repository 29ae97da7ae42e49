// The budget: one counter of reserved bytes under a mutex, waiters woken on
// every release and change of turn.
#include "cli/MemoryBudget.h"

#include <algorithm>

namespace Orvo::Count {

void MemoryBudget::Reserve(std::size_t index, std::uint64_t bytes) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return used == 0 || index <= turn || used + bytes <= limit; });
    used += bytes;
}

void MemoryBudget::Release(std::uint64_t bytes) {
    {
        std::lock_guard lock(mutex);
        used -= std::min(used, bytes);
    }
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

MemoryBudget::Reservation::~Reservation() {
    if (budget != nullptr) {
        budget->Release(bytes);
    }
}

}  // namespace Orvo::Count

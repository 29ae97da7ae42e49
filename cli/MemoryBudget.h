// Orvo::Count::MemoryBudget: the memory the files counted at once may hold
// together, so that counting several files at once never needs more memory
// than one file may.
//
// A file reserves what it will hold once its size is known, and gives it
// back when it is done. A reservation that does not fit waits until enough
// is given back, except for the file whose turn it is (the earliest file not
// yet done, which every later file may be waiting for): that one always
// proceeds, so the run never stalls; each picture on its own was already
// checked against the limit when it was loaded.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Orvo::Count {

class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t limitBytes) : limit(limitBytes) {}

    // Reserves bytes for file `index` (input order), waiting while they do
    // not fit and the file's turn has not come.
    void Reserve(std::size_t index, std::uint64_t bytes);
    void Release(std::uint64_t bytes);
    // The earliest file not yet done is now `index`.
    void SetTurn(std::size_t index);

    // Holds a reservation for a scope.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(MemoryBudget* budget, std::size_t index, std::uint64_t bytes);
        ~Reservation();
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

    private:
        MemoryBudget* budget = nullptr;
        std::uint64_t bytes = 0;
    };

private:
    const std::uint64_t limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t used = 0;
    std::size_t turn = 0;
};

}  // namespace Orvo::Count

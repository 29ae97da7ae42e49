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
//
// What grows while a file is read (a streamed count's zones waiting for
// their numbers, the births and colours kept for a second reading, the
// statistics' records, the adjacency's pairs) is added to the file's
// reservation as it grows (Reservation::Cover), without waiting: the memory
// is held already, and a wait in the middle of a reading would stop the
// decoder against its deadline. Files not yet started wait for it as for
// any other.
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
    // Counts bytes already held as reserved, at once (see Cover).
    void Add(std::uint64_t bytes);
    // The earliest file not yet done is now `index`.
    void SetTurn(std::size_t index);
    // The bytes reserved now, and the most reserved at once so far.
    std::uint64_t GetUsed();
    std::uint64_t GetPeakUsed();

    // Holds a reservation for a scope.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(MemoryBudget* budget, std::size_t index, std::uint64_t bytes);
        ~Reservation();
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

        // Makes the reservation at least `held` bytes, growing it by steps
        // of at least CoverStep (and an eighth of it) so that a count that
        // grows a little at a time takes the budget's lock rarely; never
        // waits, never shrinks.
        void Cover(std::uint64_t held);
        std::uint64_t GetBytes() const { return bytes; }

        static constexpr std::uint64_t CoverStep = std::uint64_t{1} << 20;

    private:
        MemoryBudget* budget = nullptr;
        std::uint64_t bytes = 0;
    };

private:
    const std::uint64_t limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t used = 0;
    std::uint64_t peak = 0;
    std::size_t turn = 0;
};

}  // namespace Orvo::Count

// Orvo::Tessel::ZoneRowNumbers: the zone of every run of a map read a second
// time, row by row, from what the streamed labeller's first reading learnt.
//
// The first reading (StreamedLabeller with KeepBirthZones) numbers the zones
// only as they close, long after their first rows have gone by. What it
// leaves is the zone of each birth: the k-th run that touched nothing above
// ended in zone birthZones[k]. Read again, the same rows give the same
// births in the same order, and every other run lies in the zone of a run
// above it that it touches. So each row's runs get their final zone numbers
// as the row arrives, holding two rows of runs and nothing else, and a
// picture of the numbered map can be written from the top while the file is
// read (ProcessedMapWriter).
//
// The rows must be those of the first reading: a run born beyond the table,
// or fewer births in the end (IsWhole false), says the file changed between
// the two readings.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "zones/BorderRule.h"

namespace Orvo::Tessel {

class ZoneRowNumbers {
public:
    // A run of open cells [start, end) of the row and its zone (1..N).
    struct Run {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t zone;
    };
    // Thrown when a row has a birth the first reading did not have.
    class Diverged : public std::runtime_error {
    public:
        Diverged() : std::runtime_error("the rows differ from those read first") {}
    };

    // A map `width` cells wide (at least 1); birthZones from the first
    // reading's StreamedLabeller::TakeBirthZones.
    ZoneRowNumbers(std::int32_t width, std::vector<std::uint32_t> birthZones);

    // The next row from the top, four bytes a pixel (blue, green, red,
    // alpha), under the rule of the first reading; answers its runs, valid
    // until the next row. Throws Diverged.
    std::span<const Run> AddPixelRow(const std::uint8_t* bgra, BorderRule rule = BorderRule());

    // Every birth of the first reading was met again.
    bool IsWhole() const { return nextBirth == birthZones.size(); }

private:
    const std::uint32_t width;
    std::vector<std::uint32_t> birthZones;
    std::size_t nextBirth = 0;
    std::vector<Run> previous;
    std::vector<Run> current;
};

}  // namespace Orvo::Tessel

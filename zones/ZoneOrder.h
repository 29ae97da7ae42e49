// Orvo::Tessel::ZoneOrder: the zones a list shows and the order it shows them
// in, as one array of zone numbers, for maps of millions of zones.
//
// Filter keeps the zones 1..N that pass a test, in zone order. SortByKey then
// orders them by a 64-bit key of each zone, rising or falling, zones of equal
// keys staying in the order they had (zone order after a Filter): a least
// significant digit radix sort, 11 bits a pass, over only as many bits as the
// largest key has, with one buffer of 4 bytes per zone while it runs. The
// key is read twice per pass; it should be a lookup, not a search.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "memory/LargeAllocator.h"

namespace Orvo::Tessel::ZoneOrder {

// Zone numbers in the order shown, in huge pages (made again at every sort).
using Zones = std::vector<std::uint32_t, Memory::LargeAllocator<std::uint32_t>>;

// The zones 1..zoneCount for which keep(zone) holds, rising.
template <typename Keep>
Zones Filter(std::uint32_t zoneCount, Keep&& keep) {
    // Counted first, so the array is made once at its size.
    std::size_t kept = 0;
    for (std::uint32_t zone = 1; zone <= zoneCount; ++zone) {
        kept += keep(zone) ? 1 : 0;
    }
    Zones zones;
    zones.reserve(kept);
    for (std::uint32_t zone = 1; zone <= zoneCount; ++zone) {
        if (keep(zone)) {
            zones.push_back(zone);
        }
    }
    return zones;
}

// Orders zones by key(zone) (std::uint64_t), stable; falling when descending.
template <typename Key>
void SortByKey(Zones& zones, Key&& key, bool descending) {
    if (zones.size() < 2) {
        return;
    }
    std::uint64_t largest = 0;
    for (const std::uint32_t zone : zones) {
        largest = std::max<std::uint64_t>(largest, key(zone));
    }
    // Falling order is the rising order of largest - key, ties kept.
    const auto digitKey = [&](std::uint32_t zone) -> std::uint64_t {
        const std::uint64_t k = key(zone);
        return descending ? largest - k : k;
    };
    constexpr unsigned DigitBits = 11;
    constexpr std::size_t Digits = std::size_t{1} << DigitBits;
    const unsigned bits = static_cast<unsigned>(std::bit_width(largest));
    Zones buffer(zones.size());
    for (unsigned shift = 0; shift < bits; shift += DigitBits) {
        std::array<std::size_t, Digits + 1> starts{};
        for (const std::uint32_t zone : zones) {
            ++starts[((digitKey(zone) >> shift) & (Digits - 1)) + 1];
        }
        for (std::size_t d = 1; d <= Digits; ++d) {
            starts[d] += starts[d - 1];
        }
        for (const std::uint32_t zone : zones) {
            buffer[starts[(digitKey(zone) >> shift) & (Digits - 1)]++] = zone;
        }
        zones.swap(buffer);
    }
}

}  // namespace Orvo::Tessel::ZoneOrder

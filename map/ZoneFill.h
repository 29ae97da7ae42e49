// Orvo::Tessel::ZoneFill: the zone fill's walk over a cell grid and the work
// stack it reuses from one fill to the next.
//
// The walk is last in, first out. A filled cell offers its eight neighbours
// in this order, so the last one offered, normally the lower right, is the
// next one taken:
//
//     1 2 3
//     4 . 5
//     6 7 8
//
// A diagonal neighbour is not offered when both cells that touch the step
// along an edge are border cells (a one-pixel diagonal line is a wall).
//
// Checks whose answer cannot change while one zone is filled are made when a
// neighbour is offered instead of when it is taken: a neighbour outside the
// grid, a border cell or a cell already filled is never put on the stack.
// Such an entry would only be dropped when taken, so leaving it out changes
// neither which cells are filled nor their order. Whether a cell is filled
// can change between offering and taking (another path may reach it first),
// so that one check is made again when an entry is taken.
//
// The walk reads a cell's state from a byte per cell kept beside the cells
// (BorderFlag, FilledFlag): the checks then touch a twelfth of the memory the
// cells would, and the cells themselves are written once per filled cell.
//
// Entries are cell indices (32-bit when the grid has fewer than 2^32 cells).
// The stack grows on demand (by doubling, huge pages once it is large) and
// keeps its buffer for the next fill until Release.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "graphics/Color.h"
#include "map/MapCell.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

class ZoneFill {
public:
    // The bits of a cell's state byte.
    static constexpr std::uint8_t BorderFlag = 1;
    static constexpr std::uint8_t FilledFlag = 2;

    ZoneFill() = default;
    ZoneFill(const ZoneFill&) = delete;
    ZoneFill& operator=(const ZoneFill&) = delete;
    ~ZoneFill() { Release(); }

    // Fills the zone of the cell at index seed (< width * height) of the
    // row-major grid: every reached cell gets color, is marked filled (in the
    // cell and its state byte), and visit(index) is called for it, in the
    // order of filling. A seed that is a border cell or already filled
    // changes nothing. Throws std::bad_alloc when the stack cannot grow; the
    // cells filled until then stay filled.
    template <typename Visit>
    void Run(MapCell* cells, std::uint8_t* states, std::int32_t width, std::int32_t height,
             std::size_t seed, Graphics::Color color, Visit&& visit) {
        const std::size_t count =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (count <= std::numeric_limits<std::uint32_t>::max()) {
            Walk<std::uint32_t>(cells, states, width, height, seed, color, visit);
        } else {
            Walk<std::uint64_t>(cells, states, width, height, seed, color, visit);
        }
    }

    // Frees the stack's buffer; the next fill allocates a new one.
    void Release() {
        Memory::LargeBuffer::Free(entries, capacityBytes);
        entries = nullptr;
        capacityBytes = 0;
    }

    // The most entries the stack held at once, and the largest buffer it used
    // in bytes, over every fill since construction.
    std::size_t GetPeakEntries() const { return peakEntries; }
    std::size_t GetPeakBytes() const { return peakBytes; }

private:
    // Makes room for at least `needed` entries of `entryBytes` bytes.
    void Grow(std::size_t needed, std::size_t entryBytes) {
        const std::size_t bytes =
            std::max<std::size_t>({needed * entryBytes, 2 * capacityBytes, 16384});
        entries = entries == nullptr
                      ? Memory::LargeBuffer::Allocate(bytes)
                      : Memory::LargeBuffer::Reallocate(entries, capacityBytes, bytes);
        capacityBytes = bytes;
        peakBytes = std::max(peakBytes, bytes);
    }

    template <typename Index, typename Visit>
    void Walk(MapCell* cells, std::uint8_t* states, std::int32_t width, std::int32_t height,
              std::size_t seed, Graphics::Color color, Visit& visit) {
        auto open = [states](std::size_t i) { return states[i] == 0; };
        auto wall = [states](std::size_t i) { return (states[i] & BorderFlag) != 0; };
        if (!open(seed)) {
            return;
        }
        // Each taken cell pushes at most eight entries.
        constexpr std::size_t MaxPushes = 8;
        std::size_t capacity = capacityBytes / sizeof(Index);
        if (capacity < 1 + MaxPushes) {
            Grow(1 + MaxPushes, sizeof(Index));
            capacity = capacityBytes / sizeof(Index);
        }
        Index* stack = static_cast<Index*>(entries);
        const std::size_t w = static_cast<std::size_t>(width);
        const std::int32_t lastX = width - 1;
        const std::int32_t lastY = height - 1;
        std::size_t size = 0;
        stack[size++] = static_cast<Index>(seed);
        std::size_t peak = size;
        while (size != 0) {
            const std::size_t i = stack[--size];
            if (states[i] & FilledFlag) {
                continue;
            }
            states[i] |= FilledFlag;
            MapCell& cell = cells[i];
            cell.color = color;
            cell.filled = true;
            visit(i);
            // The position from the index, not from the cell: the cell is
            // only written, so the walk does not wait for its cache line.
            const auto y = static_cast<std::int32_t>(static_cast<Index>(i) / static_cast<Index>(w));
            const auto x = static_cast<std::int32_t>(i - static_cast<std::size_t>(y) * w);
            if (size + MaxPushes > capacity) {
                Grow(size + MaxPushes, sizeof(Index));
                capacity = capacityBytes / sizeof(Index);
                stack = static_cast<Index*>(entries);
            }
            Index* top = stack + size;
            const bool left = x > 0;
            const bool right = x < lastX;
            if (y > 0) {
                const std::size_t up = i - w;
                if (left && open(up - 1) && !(wall(up) && wall(i - 1))) {
                    *top++ = static_cast<Index>(up - 1);
                }
                if (open(up)) {
                    *top++ = static_cast<Index>(up);
                }
                if (right && open(up + 1) && !(wall(up) && wall(i + 1))) {
                    *top++ = static_cast<Index>(up + 1);
                }
            }
            if (left && open(i - 1)) {
                *top++ = static_cast<Index>(i - 1);
            }
            if (right && open(i + 1)) {
                *top++ = static_cast<Index>(i + 1);
            }
            if (y < lastY) {
                const std::size_t down = i + w;
                if (left && open(down - 1) && !(wall(down) && wall(i - 1))) {
                    *top++ = static_cast<Index>(down - 1);
                }
                if (open(down)) {
                    *top++ = static_cast<Index>(down);
                }
                if (right && open(down + 1) && !(wall(down) && wall(i + 1))) {
                    *top++ = static_cast<Index>(down + 1);
                }
            }
            size = static_cast<std::size_t>(top - stack);
            peak = std::max(peak, size);
        }
        peakEntries = std::max(peakEntries, peak);
    }

    void* entries = nullptr;
    std::size_t capacityBytes = 0;
    std::size_t peakEntries = 0;
    std::size_t peakBytes = 0;
};

}  // namespace Orvo::Tessel

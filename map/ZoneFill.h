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
// Entries are cell indices (32-bit when the grid has fewer than 2^32 cells).
// The stack grows on demand (by doubling) and keeps its buffer for the next
// fill until Release.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "graphics/Color.h"
#include "map/MapCell.h"

namespace Orvo::Tessel {

class ZoneFill {
public:
    ZoneFill() = default;
    ZoneFill(const ZoneFill&) = delete;
    ZoneFill& operator=(const ZoneFill&) = delete;

    // Fills the zone of the cell at index seed (< width * height) of the
    // row-major grid: every reached cell gets color and is marked filled, and
    // visit(index) is called for it, in the order of filling. A seed that is a
    // border cell or already filled changes nothing. Throws std::bad_alloc when
    // the stack cannot grow; the cells filled until then stay filled.
    template <typename Visit>
    void Run(MapCell* cells, std::int32_t width, std::int32_t height, std::size_t seed,
             Graphics::Color color, Visit&& visit) {
        const std::size_t count =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (count <= std::numeric_limits<std::uint32_t>::max()) {
            Walk<std::uint32_t>(narrow, cells, width, height, seed, color, visit);
        } else {
            Walk<std::uint64_t>(wide, cells, width, height, seed, color, visit);
        }
    }

    // Frees the stack's buffer; the next fill allocates a new one.
    void Release() {
        narrow = {};
        wide = {};
    }

    // The most entries the stack held at once, and the largest buffer it used
    // in bytes, over every fill since construction.
    std::size_t GetPeakEntries() const { return peakEntries; }
    std::size_t GetPeakBytes() const { return peakBytes; }

private:
    template <typename Index>
    struct Stack {
        std::unique_ptr<Index[]> entries;
        std::size_t capacity = 0;
    };

    // Makes room for at least `needed` entries, keeping the first `used`.
    template <typename Index>
    void Grow(Stack<Index>& stack, std::size_t used, std::size_t needed) {
        std::size_t capacity = std::max<std::size_t>({needed, 2 * stack.capacity, 4096});
        std::unique_ptr<Index[]> larger(new Index[capacity]);
        std::copy(stack.entries.get(), stack.entries.get() + used, larger.get());
        stack.entries = std::move(larger);
        stack.capacity = capacity;
        peakBytes = std::max(peakBytes, capacity * sizeof(Index));
    }

    template <typename Index, typename Visit>
    void Walk(Stack<Index>& stack, MapCell* cells, std::int32_t width, std::int32_t height,
              std::size_t seed, Graphics::Color color, Visit& visit) {
        auto open = [cells](std::size_t i) { return !cells[i].border && !cells[i].filled; };
        auto wall = [cells](std::size_t i) { return cells[i].border; };
        if (!open(seed)) {
            return;
        }
        // Each taken cell pushes at most eight entries.
        constexpr std::size_t MaxPushes = 8;
        if (stack.capacity < 1 + MaxPushes) {
            Grow(stack, 0, 1 + MaxPushes);
        }
        const std::size_t w = static_cast<std::size_t>(width);
        const std::int32_t lastX = width - 1;
        const std::int32_t lastY = height - 1;
        std::size_t size = 0;
        stack.entries[size++] = static_cast<Index>(seed);
        std::size_t peak = size;
        while (size != 0) {
            const std::size_t i = stack.entries[--size];
            MapCell& cell = cells[i];
            if (cell.filled) {
                continue;
            }
            cell.color = color;
            cell.filled = true;
            visit(i);
            if (size + MaxPushes > stack.capacity) {
                Grow(stack, size, size + MaxPushes);
            }
            Index* top = stack.entries.get() + size;
            const bool left = cell.x > 0;
            const bool right = cell.x < lastX;
            if (cell.y > 0) {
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
            if (cell.y < lastY) {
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
            size = static_cast<std::size_t>(top - stack.entries.get());
            peak = std::max(peak, size);
        }
        peakEntries = std::max(peakEntries, peak);
    }

    Stack<std::uint32_t> narrow;
    Stack<std::uint64_t> wide;
    std::size_t peakEntries = 0;
    std::size_t peakBytes = 0;
};

}  // namespace Orvo::Tessel

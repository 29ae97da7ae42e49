// Orvo::Tessel::Rect: a half-open rectangle [left, right) x [top, bottom) and
// its intersection, the way the zone fill's diagonal rule needs it.
//
// Edges are 64-bit so that a cell's 3 x 3 neighbourhood (x - 1 to x + 1) can
// be formed for any 32-bit coordinate without overflow.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Orvo::Tessel {

struct Rect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }

    // The common part of a and b: left and top the larger, right and bottom
    // the smaller of the two. Answers false, and sets every edge of result to
    // 0, when that part is empty.
    static bool Intersect(Rect& result, const Rect& a, const Rect& b) {
        Rect common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
        if (common.IsEmpty()) {
            result = Rect{};
            return false;
        }
        result = common;
        return true;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace Orvo::Tessel

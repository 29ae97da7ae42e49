// Orvo::Tessel::DarkLines: a row of brightness per picture row, then the
// valleys along the four directions, each marked once per run.
#include "zones/DarkLines.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "error/WorkProgress.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

namespace {

void CheckArguments(const std::uint8_t* pixels, std::size_t stride, std::int32_t width,
                    std::int32_t height) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("dark lines: negative size");
    }
    if (width != 0 && height != 0 &&
        (pixels == nullptr || stride < static_cast<std::size_t>(width) * 4)) {
        throw std::invalid_argument("dark lines: no pixels or rows shorter than the map's");
    }
}

}  // namespace

bool DarkLines::HasDarkGrey(const std::uint8_t* pixels, std::size_t stride, std::int32_t width,
                            std::int32_t height) {
    CheckArguments(pixels, stride, width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ThrowIfWorkCancelled();
        }
        const std::uint8_t* pixel = pixels + static_cast<std::size_t>(y) * stride;
        bool found = false;
        for (std::int32_t x = 0; x < width; ++x, pixel += 4) {
            const std::uint8_t brightest = std::max({pixel[0], pixel[1], pixel[2]});
            found |= brightest != 0 && brightest <= DarkLimit;
        }
        if (found) {
            return true;
        }
    }
    return false;
}

void DarkLines::FindBorders(const std::uint8_t* pixels, std::size_t stride, std::int32_t width,
                            std::int32_t height, std::uint8_t* mask) {
    CheckArguments(pixels, stride, width, height);
    if (width == 0 || height == 0) {
        return;
    }
    if (mask == nullptr) {
        throw std::invalid_argument("dark lines: no mask");
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // The brightness of every pixel (one byte each, as the mask).
    std::vector<std::uint8_t> value(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ThrowIfWorkCancelled();
        }
        const std::uint8_t* pixel = pixels + y * stride;
        std::uint8_t* out = value.data() + y * w;
        std::uint8_t* marks = mask + y * w;
        for (std::size_t x = 0; x < w; ++x, pixel += 4) {
            out[x] = std::max({pixel[0], pixel[1], pixel[2]});
            marks[x] = out[x] <= DarkLimit;
        }
    }
    if (!HasDarkGrey(pixels, stride, width, height)) {
        return;  // exact black only: the exact rule
    }
    // Along direction (dx, dy) from a start pixel: a run of one to MaxWidth
    // pixels, each at most ValleyLimit, whose brightest is clearly darker
    // than both flanks. A flank outside the picture counts as bright: a line
    // along the edge has a zone on one side only.
    constexpr std::int32_t Directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    const auto iw = static_cast<std::int64_t>(width);
    const auto ih = static_cast<std::int64_t>(height);
    auto at = [&](std::int64_t x, std::int64_t y) -> int {
        if (x < 0 || x >= iw || y < 0 || y >= ih) {
            return 255;
        }
        return value[static_cast<std::size_t>(y * iw + x)];
    };
    for (std::int64_t y = 0; y < ih; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ThrowIfWorkCancelled();
        }
        for (std::int64_t x = 0; x < iw; ++x) {
            const int own = value[static_cast<std::size_t>(y * iw + x)];
            if (own > ValleyLimit || mask[static_cast<std::size_t>(y * iw + x)] != 0) {
                continue;
            }
            for (const auto& direction : Directions) {
                const std::int64_t dx = direction[0];
                const std::int64_t dy = direction[1];
                const int before = at(x - dx, y - dy);
                if (!IsValley(own, before)) {
                    continue;
                }
                int brightest = own;
                for (std::int32_t length = 1; length <= MaxWidth; ++length) {
                    const int after = at(x + dx * length, y + dy * length);
                    if (IsValley(brightest, std::min(before, after))) {
                        for (std::int32_t k = 0; k < length; ++k) {
                            mask[static_cast<std::size_t>((y + dy * k) * iw + x + dx * k)] = 1;
                        }
                        break;
                    }
                    if (after > ValleyLimit) {
                        break;  // the run would take a bright pixel
                    }
                    brightest = std::max(brightest, after);
                }
            }
        }
    }
}

std::uint32_t DarkLines::Label(ZoneLabeller& labeller, const std::uint8_t* pixels,
                               std::int32_t width, std::int32_t height, std::size_t stride) {
    CheckArguments(pixels, stride, width, height);
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Memory::LargeBuffer maskBuffer(std::max<std::size_t>(cells, 1));
    auto* mask = static_cast<std::uint8_t*>(maskBuffer.GetData());
    FindBorders(pixels, stride, width, height, mask);
    const auto w = static_cast<std::size_t>(width);
    return labeller.Label(width, height, [&](std::int32_t y, auto&& emit) {
        const std::uint8_t* row = mask + static_cast<std::size_t>(y) * w;
        std::size_t x = 0;
        while (x < w) {
            while (x < w && row[x] != 0) {
                ++x;
            }
            const std::size_t start = x;
            while (x < w && row[x] == 0) {
                ++x;
            }
            if (x > start) {
                emit(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(x));
            }
        }
    });
}

}  // namespace Orvo::Tessel

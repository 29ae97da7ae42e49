// Orvo::Tessel::DarkLines: the check for dark grey pixels, then the rows of
// the mask from DarkLineRows as the labeller asks for them.
#include "zones/DarkLines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "error/WorkProgress.h"
#include "zones/DarkLineRows.h"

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

// The first x from `from` on whose byte (0 or 1) is not `skip`, or w: eight
// bytes at a time.
std::size_t NextWith(const std::uint8_t* row, std::size_t from, std::size_t w, std::uint8_t skip) {
    const std::uint64_t skipped = skip != 0 ? 0x0101010101010101ull : 0;
    std::size_t x = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= w; x += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, row + x, 8);
            word ^= skipped;
            if (word != 0) {
                return x + static_cast<std::size_t>(std::countr_zero(word)) / 8;
            }
        }
    }
    while (x < w && row[x] == skip) {
        ++x;
    }
    return x;
}

// Sets marks[x] to whether pixel x of the row is as dark as black.
void MarkBlack(const std::uint8_t* __restrict pixel, std::uint8_t* __restrict marks,
               std::size_t w) {
    for (std::size_t x = 0; x < w; ++x) {
        marks[x] = std::max(pixel[4 * x], std::max(pixel[4 * x + 1], pixel[4 * x + 2])) <=
                   DarkLines::DarkLimit;
    }
}

// Whether a pixel of the row is dark but not black; read only, vectorised.
bool RowHasDarkGrey(const std::uint8_t* __restrict pixel, std::size_t w) {
    unsigned darkGrey = 0;
    for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t brightest =
            std::max(pixel[4 * x], std::max(pixel[4 * x + 1], pixel[4 * x + 2]));
        darkGrey |= static_cast<std::uint8_t>(brightest - 1) < DarkLines::DarkLimit;
    }
    return darkGrey != 0;
}

}  // namespace

bool DarkLines::HasDarkGrey(const std::uint8_t* pixels, std::size_t stride, std::int32_t width,
                            std::int32_t height) {
    CheckArguments(pixels, stride, width, height);
    const auto w = static_cast<std::size_t>(width);
    for (std::int32_t y = 0; y < height; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ThrowIfWorkCancelled();
        }
        if (RowHasDarkGrey(pixels + static_cast<std::size_t>(y) * stride, w)) {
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
    if (!HasDarkGrey(pixels, stride, width, height)) {
        // Exact black only: the exact rule.
        for (std::int32_t y = 0; y < height; ++y) {
            MarkBlack(pixels + static_cast<std::size_t>(y) * stride, mask + y * w, w);
        }
        return;
    }
    DarkLineRows rows(width, height);
    std::int32_t copied = 0;
    const auto copy = [&] {
        for (; copied < rows.GetFinishedRows(); ++copied) {
            std::memcpy(mask + static_cast<std::size_t>(copied) * w, rows.GetMaskRow(copied), w);
        }
    };
    for (std::int32_t y = 0; y < height; ++y) {
        rows.AddPixelRow(pixels + static_cast<std::size_t>(y) * stride);
        copy();
    }
    rows.Finish();
    copy();
}

std::uint32_t DarkLines::Label(ZoneLabeller& labeller, const std::uint8_t* pixels,
                               std::int32_t width, std::int32_t height, std::size_t stride,
                               std::uint64_t* darkGreyPixels) {
    CheckArguments(pixels, stride, width, height);
    if (darkGreyPixels != nullptr) {
        *darkGreyPixels = 0;
    }
    if (!HasDarkGrey(pixels, stride, width, height)) {
        // Never blurred: the exact rule, without a mask.
        return labeller.LabelPixels(pixels, width, height, stride);
    }
    // The mask's rows are found as the labeller asks for them: a window of
    // rows is held, never a mask of the whole picture.
    DarkLineRows rows(width, height);
    std::int32_t next = 0;
    const auto w = static_cast<std::size_t>(width);
    const std::uint32_t zones = labeller.Label(width, height, [&](std::int32_t y, auto&& emit) {
        while (rows.GetFinishedRows() <= y) {
            if (next < height) {
                rows.AddPixelRow(pixels + static_cast<std::size_t>(next) * stride);
                ++next;
            } else {
                rows.Finish();
            }
        }
        const std::uint8_t* row = rows.GetMaskRow(y);
        std::size_t x = 0;
        while (x < w) {
            x = NextWith(row, x, w, 1);
            const std::size_t start = x;
            x = NextWith(row, x, w, 0);
            if (x > start) {
                emit(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(x));
            }
        }
    });
    if (darkGreyPixels != nullptr) {
        *darkGreyPixels = rows.GetDarkGreyPixels();
    }
    return zones;
}

}  // namespace Orvo::Tessel

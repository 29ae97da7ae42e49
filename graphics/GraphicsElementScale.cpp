// Orvo::Graphics::GraphicsElement: the size changes (SetWidth, SetHeight) and
// nearest-pixel scaling (Scale, ScaleToRect), each through a buffer builder
// that makes the complete new buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "error/Handlers.h"
#include "graphics/GraphicsElement.h"
#include "graphics/RasterBits.h"

namespace Orvo::Graphics {

using namespace RasterBits;
using Orvo::Error::RunHandled;

namespace {

// Writes the fill pixel into count pixels from at.
void FillPixels(std::uint8_t* at, std::int64_t count, std::uint32_t fill) {
    for (std::int64_t i = 0; i < count; ++i) {
        StorePixel(at + i * BytesPerPixel, fill);
    }
}

// Crops or pads a width x height source to newWidth x newHeight: the
// overlap keeps its pixels, every other pixel gets the fill value. A source
// without bits is refused under the caption of the calling builder.
std::uint8_t* CropOrPadBits(const std::uint8_t* source, std::int32_t sourceWidth,
                            std::int32_t sourceHeight, std::int32_t newWidth,
                            std::int32_t newHeight, FillPixel fill, std::u16string_view caption) {
    const std::size_t bytes = BufferBytes(newWidth, newHeight);
    if (source == nullptr) {
        Throw(MessageNoBits, caption);
    }
    auto* target = NewBuffer(bytes);
    const std::uint32_t fillValue = LoadPixel(fill.bytes);
    const std::int64_t kept = std::clamp<std::int64_t>(sourceWidth, 0, newWidth);
    const std::int64_t rows = std::clamp<std::int64_t>(sourceHeight, 0, newHeight);
    const std::int64_t sourceRow = std::int64_t{sourceWidth} * BytesPerPixel;
    const std::int64_t targetRow = std::int64_t{newWidth} * BytesPerPixel;
    if (kept == newWidth && sourceRow == targetRow) {
        // The kept rows are one contiguous block in both buffers.
        std::memcpy(target, source, static_cast<std::size_t>(rows * targetRow));
    } else {
        for (std::int64_t y = 0; y < rows; ++y) {
            std::uint8_t* row = target + y * targetRow;
            std::memcpy(row, source + y * sourceRow,
                        static_cast<std::size_t>(kept * BytesPerPixel));
            FillPixels(row + kept * BytesPerPixel, newWidth - kept, fillValue);
        }
    }
    FillPixels(target + rows * targetRow, (newHeight - rows) * newWidth, fillValue);
    return target;
}

// The hole marker of the scaling: all four bytes 1.
constexpr std::uint32_t ScaleHole = 0x01010101u;

// Nearest-pixel scaling by forward mapping. Source pixel (x, y) goes to
// (round(fx * x), round(fy * y)) with fx = nw / sw and fy = nh / sh in single
// precision, rounded halves away from zero; a target column or row past the
// edge drops the pixel (it never wraps into the next row). Later source
// pixels overwrite earlier ones. The target starts as holes (all bytes 1);
// when a dimension grows, holes take their left neighbour, then their upper
// neighbour (row 0 has none and keeps its holes).
//
// Speed without changing the result: every source row maps its columns the
// same way and every source column its rows, so the pixel written last at a
// target (tx, ty) is always the one from the last source column mapping to tx
// and the last source row mapping to ty. A table of those source columns
// (one entry per target column, -1 for none) is built once; then each target
// pixel is written exactly once, with its source pixel or the hole marker,
// and a shrinking scale reads only the source rows that survive.
std::uint8_t* ScaleBits(const std::uint8_t* source, std::int32_t sourceWidth,
                        std::int32_t sourceHeight, std::int32_t newWidth, std::int32_t newHeight) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr), [&] {
        const std::size_t bytes = BufferBytes(newWidth, newHeight);
        if (source == nullptr || sourceWidth <= 0 || sourceHeight <= 0) {
            Throw(MessageNoBits, CaptionEditBits);
        }
        auto* target = NewBuffer(bytes);
        if (bytes == 0) {
            return target;
        }

        const float fx = static_cast<float>(newWidth) / static_cast<float>(sourceWidth);
        const float fy = static_cast<float>(newHeight) / static_cast<float>(sourceHeight);
        const std::int64_t sourceRow = std::int64_t{sourceWidth} * BytesPerPixel;
        const std::int64_t targetRow = std::int64_t{newWidth} * BytesPerPixel;

        std::vector<std::int32_t> sourceColumn(static_cast<std::size_t>(newWidth), -1);
        for (std::int32_t x = 0; x < sourceWidth; ++x) {
            const std::int64_t tx = RoundHalfAway(fx * static_cast<float>(x));
            if (tx >= newWidth) {
                break;  // columns only grow from here on
            }
            sourceColumn[static_cast<std::size_t>(tx)] = x;
        }

        // Target rows [0, unwritten) are done; rows that no source row
        // reaches are holes.
        std::int64_t unwritten = 0;
        std::int64_t ty = 0;
        for (std::int32_t y = 0; y < sourceHeight && ty < newHeight; ++y) {
            const std::int64_t nextTy =
                y + 1 < sourceHeight ? RoundHalfAway(fy * static_cast<float>(y + 1)) : -1;
            if (nextTy != ty) {
                std::memset(target + unwritten * targetRow, 1,
                            static_cast<std::size_t>((ty - unwritten) * targetRow));
                const std::uint8_t* from = source + y * sourceRow;
                std::uint8_t* to = target + ty * targetRow;
                for (std::int32_t tx = 0; tx < newWidth; ++tx) {
                    const std::int32_t x = sourceColumn[static_cast<std::size_t>(tx)];
                    const std::uint32_t pixel = LoadPixel(from + std::max(x, 0) * BytesPerPixel);
                    StorePixel(to + tx * BytesPerPixel, x >= 0 ? pixel : ScaleHole);
                }
                unwritten = ty + 1;
            }
            ty = nextTy;
        }
        std::memset(target + unwritten * targetRow, 1,
                    static_cast<std::size_t>((newHeight - unwritten) * targetRow));

        if (newWidth > sourceWidth) {
            for (std::int64_t y = 0; y < newHeight; ++y) {
                std::uint8_t* row = target + y * targetRow;
                std::uint32_t left = LoadPixel(row);
                for (std::int64_t x = 1; x < newWidth; ++x) {
                    std::uint8_t* at = row + x * BytesPerPixel;
                    std::uint32_t pixel = LoadPixel(at);
                    if (pixel == ScaleHole) {
                        pixel = left;
                        StorePixel(at, pixel);
                    }
                    left = pixel;
                }
            }
        }
        if (newHeight > sourceHeight) {
            for (std::int64_t y = 1; y < newHeight; ++y) {
                std::uint8_t* row = target + y * targetRow;
                const std::uint8_t* above = row - targetRow;
                for (std::int64_t x = 0; x < newWidth; ++x) {
                    if (LoadPixel(row + x * BytesPerPixel) == ScaleHole) {
                        StorePixel(row + x * BytesPerPixel, LoadPixel(above + x * BytesPerPixel));
                    }
                }
            }
        }
        return target;
    });
}

// The buffer of a size change to newWidth x newHeight: resampled as Scale
// does with stretch, else cropped or padded with the fill pixel. Failures are
// shown under the caption of the size change (the width's and the height's
// differ).
std::uint8_t* ResizeBits(const std::uint8_t* source, std::int32_t sourceWidth,
                         std::int32_t sourceHeight, std::int32_t newWidth, std::int32_t newHeight,
                         FillPixel fill, bool stretch, std::u16string_view caption) {
    return RunHandled(caption, static_cast<std::uint8_t*>(nullptr), [&] {
        if (stretch) {
            return ScaleBits(source, sourceWidth, sourceHeight, newWidth, newHeight);
        }
        return CropOrPadBits(source, sourceWidth, sourceHeight, newWidth, newHeight, fill, caption);
    });
}

}  // namespace

bool GraphicsElement::SetWidth(std::int32_t newWidth, FillPixel fill, bool stretch) {
    if (bits == nullptr) {
        width = newWidth;
        return true;
    }
    std::uint8_t* buffer =
        ResizeBits(bits, width, height, newWidth, height, fill, stretch, CaptionEditBits);
    return ReplaceBits(buffer, newWidth, height);
}

bool GraphicsElement::SetHeight(std::int32_t newHeight, FillPixel fill, bool stretch) {
    if (bits == nullptr) {
        height = newHeight;
        return true;
    }
    std::uint8_t* buffer =
        ResizeBits(bits, width, height, width, newHeight, fill, stretch, CaptionEditRaster);
    return ReplaceBits(buffer, width, newHeight);
}

bool GraphicsElement::Scale(std::int32_t newWidth, std::int32_t newHeight) {
    std::uint8_t* buffer = ScaleBits(bits, width, height, newWidth, newHeight);
    return ReplaceBits(buffer, newWidth, newHeight);
}

bool GraphicsElement::ScaleToRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) {
    // A difference beyond 32 bits saturates and then fails as too large.
    const auto extent = [](std::int64_t from, std::int64_t to) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(to - from, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
    };
    return Scale(extent(left, right), extent(top, bottom));
}

}  // namespace Orvo::Graphics

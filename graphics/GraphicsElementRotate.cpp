// Orvo::Graphics::GraphicsElement: rotation (exact quarter turns, forward
// mapping for any other angle) and the two mirrors, each through a buffer
// builder that makes the complete new buffer.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "error/Handlers.h"
#include "graphics/GraphicsElement.h"
#include "graphics/RasterBits.h"

namespace Orvo::Graphics {

using namespace RasterBits;
using Orvo::Error::RunHandled;

namespace {

// The new buffer of a mirror of a width x height source: an element without
// pixels is an allocation failure, one sized without bits has nothing to mirror.
std::uint8_t* NewMirrorTarget(const std::uint8_t* source, std::int32_t width, std::int32_t height) {
    const std::size_t bytes = BufferBytes(width, height);
    if (bytes == 0) {
        throw std::bad_alloc();
    }
    if (source == nullptr) {
        Throw(MessageNoBits, CaptionEditBits);
    }
    return NewBuffer(bytes);
}

// The exact quarter turns: 0, 1 (90 degrees counter-clockwise on screen), 2
// or 3 (90 degrees clockwise) of a W x H source into a new buffer.
void TurnQuarters(const std::uint8_t* source, std::int64_t width, std::int64_t height, int quarters,
                  std::uint8_t* target) {
    const std::int64_t pixels = width * height;
    switch (quarters) {
        case 0:
            std::memcpy(target, source, static_cast<std::size_t>(pixels * BytesPerPixel));
            break;
        case 2:  // (x, y) -> (W - 1 - x, H - 1 - y): the pixel order reversed.
            for (std::int64_t i = 0; i < pixels; ++i) {
                StorePixel(target + (pixels - 1 - i) * BytesPerPixel,
                           LoadPixel(source + i * BytesPerPixel));
            }
            break;
        case 1:  // (x, y) -> (y, W - 1 - x) in a target H pixels wide.
            for (std::int64_t y = 0; y < height; ++y) {
                for (std::int64_t x = 0; x < width; ++x) {
                    StorePixel(target + ((width - 1 - x) * height + y) * BytesPerPixel,
                               LoadPixel(source + (y * width + x) * BytesPerPixel));
                }
            }
            break;
        default:  // 3: (x, y) -> (H - 1 - y, x) in a target H pixels wide.
            for (std::int64_t y = 0; y < height; ++y) {
                for (std::int64_t x = 0; x < width; ++x) {
                    StorePixel(target + (x * height + height - 1 - y) * BytesPerPixel,
                               LoadPixel(source + (y * width + x) * BytesPerPixel));
                }
            }
            break;
    }
}

// Rotation about the centre, counter-clockwise on screen for a positive angle.
//
// An angle whose float value is an exact multiple of 90 degrees (fmod(angle,
// 90) == 0, so 0, 90, -90, 180, 270, 360, 450, ...) takes an exact integer
// path: the number of quarter turns is (angle mod 360) / 90, and every pixel
// moves to its place with no trigonometry and no loss (W x H becomes H x W
// for an odd number of quarters).
//
// Any other angle maps forward in single precision: with centred coordinates
// u = x - W/2, v = H/2 - y, theta = angle * 3.1415927 / 180, c = cos theta,
// s = sin theta, the pixel goes to X = c*u - s*v + 1, Y = s*u + c*v, each
// rounded halves away from zero. The new size is the bounding box of the four
// mapped corners and the origin; target column X + newWidth/2 and row
// newHeight/2 - Y are each checked, so a pixel past an edge is dropped instead
// of landing in another row. All-zero target pixels (the gaps) strictly inside
// a row are then filled from their left and right neighbours, unless the angle
// truncated to an integer is a multiple of 90.
std::uint8_t* RotateBits(const std::uint8_t* source, std::int32_t sourceWidth,
                         std::int32_t sourceHeight, float angle, std::int32_t& newWidth,
                         std::int32_t& newHeight) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr), [&] {
        if (!std::isfinite(angle)) {
            Throw(MessageAngleNotFinite, CaptionEditBits);
        }
        const std::int64_t width = sourceWidth;
        const std::int64_t height = sourceHeight;

        if (std::fmod(angle, 90.0f) == 0.0f) {
            const int quarters = (static_cast<int>(std::fmod(angle, 360.0f) / 90.0f) + 4) % 4;
            const std::size_t bytes = BufferBytes(width, height);
            if (bytes == 0) {
                throw std::bad_alloc();
            }
            if (source == nullptr) {
                Throw(MessageNoBits, CaptionEditBits);
            }
            newWidth = quarters % 2 == 0 ? sourceWidth : sourceHeight;
            newHeight = quarters % 2 == 0 ? sourceHeight : sourceWidth;
            auto* target = NewBuffer(bytes);
            TurnQuarters(source, width, height, quarters, target);
            return target;
        }

        const std::int64_t halfWidth = width / 2;
        const std::int64_t halfHeight = height / 2;
        const float theta = angle * 3.1415927f / 180.0f;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        // The angle in radians overflows a float near 1e36 degrees: no
        // rotation is left to make of it.
        if (!std::isfinite(theta)) {
            Throw(MessageAngleTooLarge, CaptionEditBits);
        }
        const auto mapX = [c, s](float u, float v) { return RoundHalfAway(c * u - s * v + 1.0f); };
        const auto mapY = [c, s](float u, float v) { return RoundHalfAway(s * u + c * v); };

        const float left = static_cast<float>(-halfWidth);
        const float right = static_cast<float>(width - halfWidth);
        const float top = static_cast<float>(halfHeight);
        const float bottom = static_cast<float>(-(height - halfHeight));
        std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (const auto& [u, v] : {std::pair{left, top}, std::pair{right, top},
                                   std::pair{right, bottom}, std::pair{left, bottom}}) {
            minX = std::min(minX, mapX(u, v));
            maxX = std::max(maxX, mapX(u, v));
            minY = std::min(minY, mapY(u, v));
            maxY = std::max(maxY, mapY(u, v));
        }
        const std::int64_t boxWidth = maxX - minX;
        const std::int64_t boxHeight = maxY - minY;
        if (boxWidth > std::numeric_limits<std::int32_t>::max() ||
            boxHeight > std::numeric_limits<std::int32_t>::max()) {
            throw std::bad_alloc();
        }
        newWidth = static_cast<std::int32_t>(boxWidth);
        newHeight = static_cast<std::int32_t>(boxHeight);
        const std::size_t bytes = BufferBytes(boxWidth, boxHeight);
        if (bytes == 0) {
            throw std::bad_alloc();
        }
        if (source == nullptr) {
            Throw(MessageNoBits, CaptionEditBits);
        }
        auto* target = NewBuffer(bytes);
        std::memset(target, 0, bytes);

        const std::int64_t centreColumn = boxWidth / 2;
        const std::int64_t centreRow = boxHeight / 2;
        for (std::int64_t y = 0; y < height; ++y) {
            const float v = static_cast<float>(halfHeight - y);
            for (std::int64_t x = 0; x < width; ++x) {
                const float u = static_cast<float>(x - halfWidth);
                const std::int64_t column = mapX(u, v) + centreColumn;
                const std::int64_t row = centreRow - mapY(u, v);
                if (column < 0 || column >= boxWidth || row < 0 || row >= boxHeight) {
                    continue;
                }
                std::memcpy(target + (row * boxWidth + column) * BytesPerPixel,
                            source + (y * width + x) * BytesPerPixel, StoredPixelBytes);
            }
        }

        if (std::fmod(std::trunc(angle), 90.0f) != 0.0f) {
            for (std::int64_t y = 0; y < boxHeight; ++y) {
                std::uint8_t* row = target + y * boxWidth * BytesPerPixel;
                for (std::int64_t x = 1; x + 1 < boxWidth; ++x) {
                    std::uint8_t* at = row + x * BytesPerPixel;
                    if (LoadPixel(at) != 0) {
                        continue;
                    }
                    for (int b = 0; b < 4; ++b) {
                        at[b] = static_cast<std::uint8_t>(
                            (at[b - BytesPerPixel] + at[b + BytesPerPixel]) / 2);
                    }
                }
            }
        }
        return target;
    });
}

std::uint8_t* FlipBitsVertical(const std::uint8_t* source, std::int32_t sourceWidth,
                               std::int32_t sourceHeight) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr), [&] {
        auto* target = NewMirrorTarget(source, sourceWidth, sourceHeight);
        const std::int64_t rowBytes = std::int64_t{sourceWidth} * BytesPerPixel;
        for (std::int64_t y = 0; y < sourceHeight; ++y) {
            std::memcpy(target + y * rowBytes, source + (sourceHeight - 1 - y) * rowBytes,
                        static_cast<std::size_t>(rowBytes));
        }
        return target;
    });
}

std::uint8_t* FlipBitsHorizontal(const std::uint8_t* source, std::int32_t sourceWidth,
                                 std::int32_t sourceHeight) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr), [&] {
        auto* target = NewMirrorTarget(source, sourceWidth, sourceHeight);
        const std::int64_t width = sourceWidth;
        for (std::int64_t y = 0; y < sourceHeight; ++y) {
            const std::uint8_t* from = source + y * width * BytesPerPixel;
            std::uint8_t* to = target + y * width * BytesPerPixel;
            for (std::int64_t x = 0; x < width; ++x) {
                StorePixel(to + x * BytesPerPixel,
                           LoadPixel(from + (width - 1 - x) * BytesPerPixel));
            }
        }
        return target;
    });
}

}  // namespace

bool GraphicsElement::Rotate(float angle) {
    std::int32_t newWidth = 0;
    std::int32_t newHeight = 0;
    std::uint8_t* buffer = RotateBits(bits, width, height, angle, newWidth, newHeight);
    return ReplaceBits(buffer, newWidth, newHeight);
}

bool GraphicsElement::FlipVertical() {
    std::uint8_t* buffer = FlipBitsVertical(bits, width, height);
    return ReplaceBits(buffer, width, height);
}

bool GraphicsElement::FlipHorizontal() {
    std::uint8_t* buffer = FlipBitsHorizontal(bits, width, height);
    return ReplaceBits(buffer, width, height);
}

}  // namespace Orvo::Graphics

// Orvo::Graphics::GraphicsElement: construction, ownership of the pixel
// buffer, comparison, pixel access and the copy-based edits.
//
// Byte counts are computed in 64 bits and checked before anything is
// allocated: a negative dimension, or a buffer of more than 2^31 - 1 bytes
// (a byte count that would overflow a signed 32-bit number), is refused as an
// allocation failure (std::bad_alloc), so a size never wraps into a small
// buffer.
#include "graphics/GraphicsElement.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "error/Exception.h"
#include "error/Handlers.h"

namespace Orvo::Graphics {

namespace {

using Orvo::Error::RunHandled;

// The raster's captions and messages, all in one place.
constexpr std::u16string_view CaptionCreateBits = u"Bit Oluşturma Hatası";
constexpr std::u16string_view CaptionGetPixel = u"Grafik Elemanı Erişim Hatası";
constexpr std::u16string_view CaptionSetPixel = u"Grafik Elemanı Düzenleme Hatası";
constexpr std::u16string_view CaptionEditBits = u"Bit Düzenleme Hatası";
constexpr std::u16string_view CaptionEditRaster = u"Raster Düzenleme Hatası";

constexpr std::u16string_view MessageNoBits = u"Bitler oluşturulmamış";
constexpr std::u16string_view MessageNoSize = u"Bitlerin boyutu seçilmemiş";
constexpr std::u16string_view MessageGetPixel = u"Grafik elenmanı koordinat bilgisi hatalı!";
constexpr std::u16string_view MessageSetPixel = u"Grafik elemanı koordinat bilgisi hatalı!";

constexpr std::int64_t BytesPerPixel = 4;
// The largest buffer a raster holds: its byte count fits a signed 32-bit number.
constexpr std::int64_t MaxBufferBytes = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void Throw(std::u16string_view message, std::u16string_view caption) {
    throw Orvo::Error::Exception(std::u16string(message), std::u16string(caption));
}

// The byte count of a width x height buffer; throws std::bad_alloc for a
// negative dimension or a buffer larger than MaxBufferBytes.
std::size_t BufferBytes(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0) {
        throw std::bad_alloc();
    }
    if (width != 0 && height > MaxBufferBytes / BytesPerPixel / width) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(width * height * BytesPerPixel);
}

// A new, uninitialised buffer (released with delete[]). A buffer of 2 MiB or
// more also has the pages it spans marked for 2 MiB pages: the kernel then
// backs each 2 MiB-aligned stretch of it with one large page, whose first
// touch costs a fraction of that of 512 small ones (touching fresh memory is
// what a whole-picture edit mostly pays for). The mark is a hint only:
// content, ownership and release stay those of new[].
std::uint8_t* NewBuffer(std::size_t bytes) {
    auto* buffer = new std::uint8_t[bytes];
    constexpr std::uintptr_t LargePage = std::uintptr_t{1} << 21;
    constexpr std::uintptr_t SmallPage = 4096;
    if (bytes >= LargePage) {
        const auto start = reinterpret_cast<std::uintptr_t>(buffer);
        const std::uintptr_t first = start & ~(SmallPage - 1);
        const std::uintptr_t last = (start + bytes + SmallPage - 1) & ~(SmallPage - 1);
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return buffer;
}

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

// A pixel as one 32-bit value (its four stored bytes, in memory order).
std::uint32_t LoadPixel(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void StorePixel(std::uint8_t* at, std::uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

// Nearest integer, halves away from zero (as std::lround), for the finite
// values the raster maps (well inside 64 bits). Exact: the fraction of a float
// is found without rounding.
std::int64_t RoundHalfAway(float value) {
    const float magnitude = std::fabs(value);
    auto whole = static_cast<std::int64_t>(magnitude);
    if (magnitude - static_cast<float>(whole) >= 0.5f) {
        ++whole;
    }
    return value < 0.0f ? -whole : whole;
}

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
            std::memcpy(row, source + y * sourceRow, static_cast<std::size_t>(kept * 4));
            FillPixels(row + kept * BytesPerPixel, newWidth - kept, fillValue);
        }
    }
    FillPixels(target + rows * targetRow, (newHeight - rows) * newWidth, fillValue);
    return target;
}

// The hole marker of the scaling: all four bytes 1.
constexpr std::uint32_t ScaleHole = 0x01010101u;

}  // namespace

GraphicsElement::GraphicsElement(const std::u16string& name) : name(name) {}

GraphicsElement::GraphicsElement(const std::u16string& name, const std::uint8_t* source,
                                 std::int32_t width, std::int32_t height)
    : name(name), width(width), height(height) {
    if (source != nullptr && !SetBits(source, width, height)) {
        Clear();
    }
}

GraphicsElement::~GraphicsElement() {
    width = 0;
    height = 0;
    delete[] bits;
    bits = nullptr;
}

GraphicsElement& GraphicsElement::operator=(const GraphicsElement& other) {
    if (&other == this) {
        return *this;
    }
    name = other.name;
    if (!SetBits(other.bits, other.width, other.height)) {
        Clear();
    }
    return *this;
}

bool GraphicsElement::operator==(const GraphicsElement& other) const {
    if (width != other.width || height != other.height) {
        return false;
    }
    if (width <= 0 || height <= 0) {
        return true;
    }
    // A missing buffer holds no pixels: equal only to another missing one.
    if (bits == nullptr || other.bits == nullptr) {
        return bits == other.bits;
    }
    const auto bytes = static_cast<std::size_t>(std::int64_t{width} * height * BytesPerPixel);
    return std::memcmp(bits, other.bits, bytes) == 0;
}

bool GraphicsElement::operator!=(const GraphicsElement& other) const {
    return !operator==(other);
}

const std::u16string& GraphicsElement::GetName() const {
    return name;
}

void GraphicsElement::SetName(const std::u16string& newName) {
    if (&newName != &name) {
        name = newName;
    }
}

std::int32_t GraphicsElement::GetWidth() const {
    return width;
}

std::int32_t GraphicsElement::GetHeight() const {
    return height;
}

std::uint8_t* GraphicsElement::GetBits() const {
    return bits;
}

bool GraphicsElement::SetBits(const std::uint8_t* source, std::int32_t newWidth,
                              std::int32_t newHeight) {
    std::uint8_t* copy = CreateBits(source, newWidth, newHeight);
    if (copy == nullptr) {
        Clear();
        return false;
    }
    delete[] bits;
    bits = copy;
    width = newWidth;
    height = newHeight;
    return true;
}

std::uint8_t* GraphicsElement::CreateBits(const std::uint8_t* source, std::int32_t width,
                                          std::int32_t height) {
    return RunHandled(CaptionCreateBits, static_cast<std::uint8_t*>(nullptr), [&] {
        if (source == nullptr) {
            Throw(MessageNoBits, CaptionCreateBits);
        }
        if (width == 0 || height == 0) {
            Throw(MessageNoSize, CaptionCreateBits);
        }
        const std::size_t bytes = BufferBytes(width, height);
        // Every byte is overwritten by the copy, so the buffer is not zeroed first.
        auto* copy = NewBuffer(bytes);
        std::memcpy(copy, source, bytes);
        return copy;
    });
}

bool GraphicsElement::GetPixel(std::int32_t x, std::int32_t y, Color& color) const {
    return RunHandled(CaptionGetPixel, false, [&] {
        // With a buffer both dimensions are positive, so one unsigned
        // comparison per coordinate also refuses negative values.
        if (bits == nullptr || static_cast<std::uint32_t>(x) >= static_cast<std::uint32_t>(width) ||
            static_cast<std::uint32_t>(y) >= static_cast<std::uint32_t>(height)) {
            Throw(MessageGetPixel, CaptionGetPixel);
        }
        const std::uint8_t* pixel = bits + (std::int64_t{y} * width + x) * BytesPerPixel;
        color.blue = pixel[0];
        color.green = pixel[1];
        color.red = pixel[2];
        color.alpha = pixel[3];
        return true;
    });
}

bool GraphicsElement::SetPixel(std::int32_t x, std::int32_t y, Color color) {
    return RunHandled(CaptionSetPixel, false, [&] {
        if (bits == nullptr || static_cast<std::uint32_t>(x) >= static_cast<std::uint32_t>(width) ||
            static_cast<std::uint32_t>(y) >= static_cast<std::uint32_t>(height)) {
            Throw(MessageSetPixel, CaptionSetPixel);
        }
        std::uint8_t* pixel = bits + (std::int64_t{y} * width + x) * BytesPerPixel;
        pixel[0] = color.blue;
        pixel[1] = color.green;
        pixel[2] = color.red;
        pixel[3] = color.alpha;
        return true;
    });
}

void GraphicsElement::Clear() {
    width = 0;
    height = 0;
    delete[] bits;
    bits = nullptr;
}

// The edits: each asks a buffer builder for a new buffer and hands it to
// ReplaceBits.

bool GraphicsElement::ReplaceBits(std::uint8_t* buffer, std::int32_t newWidth,
                                  std::int32_t newHeight) {
    if (buffer == nullptr) {
        return false;
    }
    const bool stored = SetBits(buffer, newWidth, newHeight);
    delete[] buffer;
    if (!stored) {
        Clear();
    }
    return stored;
}

bool GraphicsElement::SetWidth(std::int32_t newWidth, FillPixel fill, bool stretch) {
    if (bits == nullptr) {
        width = newWidth;
        return true;
    }
    std::uint8_t* buffer = ResizeBitsWidth(bits, width, height, newWidth, height, fill, stretch);
    return ReplaceBits(buffer, newWidth, height);
}

bool GraphicsElement::SetHeight(std::int32_t newHeight, FillPixel fill, bool stretch) {
    if (bits == nullptr) {
        height = newHeight;
        return true;
    }
    std::uint8_t* buffer = ResizeBitsHeight(bits, width, height, width, newHeight, fill, stretch);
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

std::uint8_t* GraphicsElement::ResizeBitsWidth(const std::uint8_t* source, std::int32_t sourceWidth,
                                               std::int32_t sourceHeight, std::int32_t newWidth,
                                               std::int32_t newHeight, FillPixel fill,
                                               bool stretch) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr), [&] {
        if (stretch) {
            return ScaleBits(source, sourceWidth, sourceHeight, newWidth, newHeight);
        }
        return CropOrPadBits(source, sourceWidth, sourceHeight, newWidth, newHeight, fill,
                             CaptionEditBits);
    });
}

std::uint8_t* GraphicsElement::ResizeBitsHeight(const std::uint8_t* source,
                                                std::int32_t sourceWidth, std::int32_t sourceHeight,
                                                std::int32_t newWidth, std::int32_t newHeight,
                                                FillPixel fill, bool stretch) {
    return RunHandled(CaptionEditRaster, static_cast<std::uint8_t*>(nullptr), [&] {
        if (stretch) {
            return ScaleBits(source, sourceWidth, sourceHeight, newWidth, newHeight);
        }
        return CropOrPadBits(source, sourceWidth, sourceHeight, newWidth, newHeight, fill,
                             CaptionEditRaster);
    });
}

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
std::uint8_t* GraphicsElement::ScaleBits(const std::uint8_t* source, std::int32_t sourceWidth,
                                         std::int32_t sourceHeight, std::int32_t newWidth,
                                         std::int32_t newHeight) {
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

namespace {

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

}  // namespace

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
std::uint8_t* GraphicsElement::RotateBits(const std::uint8_t* source, std::int32_t sourceWidth,
                                          std::int32_t sourceHeight, float angle,
                                          std::int32_t& newWidth, std::int32_t& newHeight) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr), [&] {
        if (!std::isfinite(angle)) {
            throw std::invalid_argument("rotation angle is not a finite number");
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
                            source + (y * width + x) * BytesPerPixel, 4);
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

std::uint8_t* GraphicsElement::FlipBitsVertical(const std::uint8_t* source,
                                                std::int32_t sourceWidth,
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

std::uint8_t* GraphicsElement::FlipBitsHorizontal(const std::uint8_t* source,
                                                  std::int32_t sourceWidth,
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

}  // namespace Orvo::Graphics

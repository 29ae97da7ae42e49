// Orvo::Graphics::GraphicsElement: construction, ownership of the pixel
// buffer, comparison and pixel access. Size changes and scaling are in
// GraphicsElementScale.cpp, rotation and mirroring in GraphicsElementRotate.cpp;
// the buffer arithmetic the three share is in RasterBits.h.
#include "graphics/GraphicsElement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "error/Handlers.h"
#include "error/WorkProgress.h"
#include "graphics/RasterBits.h"

namespace Orvo::Graphics {

using namespace RasterBits;
using Orvo::Error::RunHandled;

namespace {

constexpr std::size_t CopyBlockBytes = std::size_t{16} << 20;

// A new buffer holding a copy of width x height pixels from source, or null
// after its error box.
std::uint8_t* CreateBits(const std::uint8_t* source, std::int32_t width, std::int32_t height) {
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
        // In blocks of rows, each reported: a large picture's copy into
        // fresh memory takes a noticeable time.
        const std::size_t rowBytes = bytes / static_cast<std::size_t>(height);
        const std::size_t block = std::max(CopyBlockBytes / rowBytes, std::size_t{1}) * rowBytes;
        for (std::size_t done = 0; done < bytes;) {
            const std::size_t part = std::min(block, bytes - done);
            std::memcpy(copy + done, source + done, part);
            done += part;
            Error::ReportWork(Error::WorkStage::Converting, done / rowBytes,
                              static_cast<std::uint64_t>(height));
        }
        return copy;
    });
}

}  // namespace

GraphicsElement::GraphicsElement(const std::u16string& elementName) : name(elementName) {}

GraphicsElement::GraphicsElement(const std::u16string& elementName, const std::uint8_t* source,
                                 std::int32_t sourceWidth, std::int32_t sourceHeight)
    : name(elementName), width(sourceWidth), height(sourceHeight) {
    if (source != nullptr && !SetBits(source, sourceWidth, sourceHeight)) {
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

bool GraphicsElement::GetPixel(std::int32_t x, std::int32_t y, Color& color) const {
    return RunHandled(CaptionGetPixel, false, [&] {
        // With a buffer both dimensions are positive, so one unsigned
        // comparison per coordinate also refuses negative values.
        if (bits == nullptr || static_cast<std::uint32_t>(x) >= static_cast<std::uint32_t>(width) ||
            static_cast<std::uint32_t>(y) >= static_cast<std::uint32_t>(height)) {
            Throw(MessageGetPixel, CaptionGetPixel);
        }
        const std::uint8_t* pixel = bits + (std::int64_t{y} * width + x) * BytesPerPixel;
        color = ReadStoredPixel(pixel);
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
        WriteStoredPixel(pixel, color);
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

}  // namespace Orvo::Graphics

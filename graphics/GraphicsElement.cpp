// Orvo::Graphics::GraphicsElement: construction, ownership of the pixel
// buffer, comparison, pixel access and the copy-based edits.
//
// Byte counts are computed in 64 bits and checked before anything is
// allocated: a negative dimension, or a buffer of more than 2^31 - 1 bytes
// (a byte count that would overflow a signed 32-bit number), is refused as an
// allocation failure (std::bad_alloc), so a size never wraps into a small
// buffer.
#include "graphics/GraphicsElement.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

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
        auto* copy = new std::uint8_t[bytes];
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

// The edits: each asks a buffer builder for a new buffer, copies it in with
// SetBits and releases it. A builder that fails leaves the element as it was;
// a buffer SetBits refuses leaves it empty.

bool GraphicsElement::SetWidth(std::int32_t newWidth, FillPixel fill, bool stretch) {
    if (bits == nullptr) {
        width = newWidth;
        return true;
    }
    std::uint8_t* buffer = ResizeBitsWidth(bits, width, height, newWidth, height, fill, stretch);
    if (buffer == nullptr) {
        return false;
    }
    const bool stored = SetBits(buffer, newWidth, height);
    delete[] buffer;
    if (!stored) {
        Clear();
    }
    return stored;
}

bool GraphicsElement::SetHeight(std::int32_t newHeight, FillPixel fill, bool stretch) {
    if (bits == nullptr) {
        height = newHeight;
        return true;
    }
    std::uint8_t* buffer = ResizeBitsHeight(bits, width, height, width, newHeight, fill, stretch);
    if (buffer == nullptr) {
        return false;
    }
    const bool stored = SetBits(buffer, width, newHeight);
    delete[] buffer;
    if (!stored) {
        Clear();
    }
    return stored;
}

bool GraphicsElement::Scale(std::int32_t newWidth, std::int32_t newHeight) {
    std::uint8_t* buffer = ScaleBits(bits, width, height, newWidth, newHeight);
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

bool GraphicsElement::ScaleToRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) {
    return Scale(right - left, bottom - top);
}

bool GraphicsElement::Rotate(float angle) {
    std::int32_t newWidth = 0;
    std::int32_t newHeight = 0;
    std::uint8_t* buffer = RotateBits(bits, width, height, angle, newWidth, newHeight);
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

bool GraphicsElement::FlipVertical() {
    std::uint8_t* buffer = FlipBitsVertical(bits, width, height);
    if (buffer == nullptr) {
        return false;
    }
    const bool stored = SetBits(buffer, width, height);
    delete[] buffer;
    if (!stored) {
        Clear();
    }
    return stored;
}

bool GraphicsElement::FlipHorizontal() {
    std::uint8_t* buffer = FlipBitsHorizontal(bits, width, height);
    if (buffer == nullptr) {
        return false;
    }
    const bool stored = SetBits(buffer, width, height);
    delete[] buffer;
    if (!stored) {
        Clear();
    }
    return stored;
}

// The buffer builders of the size, scale, rotation and mirror edits. Until
// they are written they fail with a box, so no edit claims to work.
namespace {
[[noreturn]] void NotWrittenYet() {
    throw std::logic_error("this raster edit is not available yet");
}
}  // namespace

std::uint8_t* GraphicsElement::ResizeBitsWidth(const std::uint8_t*, std::int32_t, std::int32_t,
                                               std::int32_t, std::int32_t, FillPixel, bool) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr),
                      []() -> std::uint8_t* { NotWrittenYet(); });
}

std::uint8_t* GraphicsElement::ResizeBitsHeight(const std::uint8_t*, std::int32_t, std::int32_t,
                                                std::int32_t, std::int32_t, FillPixel, bool) {
    return RunHandled(CaptionEditRaster, static_cast<std::uint8_t*>(nullptr),
                      []() -> std::uint8_t* { NotWrittenYet(); });
}

std::uint8_t* GraphicsElement::ScaleBits(const std::uint8_t*, std::int32_t, std::int32_t,
                                         std::int32_t, std::int32_t) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr),
                      []() -> std::uint8_t* { NotWrittenYet(); });
}

std::uint8_t* GraphicsElement::RotateBits(const std::uint8_t*, std::int32_t, std::int32_t, float,
                                          std::int32_t&, std::int32_t&) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr),
                      []() -> std::uint8_t* { NotWrittenYet(); });
}

std::uint8_t* GraphicsElement::FlipBitsVertical(const std::uint8_t*, std::int32_t, std::int32_t) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr),
                      []() -> std::uint8_t* { NotWrittenYet(); });
}

std::uint8_t* GraphicsElement::FlipBitsHorizontal(const std::uint8_t*, std::int32_t, std::int32_t) {
    return RunHandled(CaptionEditBits, static_cast<std::uint8_t*>(nullptr),
                      []() -> std::uint8_t* { NotWrittenYet(); });
}

}  // namespace Orvo::Graphics

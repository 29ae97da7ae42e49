// Small helpers shared by the raster tests: pictures written as lists of
// 32-bit pixel values, and the boxes the raster shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "error/MessageBox.h"
#include "graphics/GraphicsElement.h"
#include "support/RecordingPresenter.h"

namespace HalvoraTest {

// A pixel as it sits in the buffer, read as one little-endian 32-bit value:
// 0xAARRGGBB (the first stored byte, blue, is the lowest).
using Pixel = std::uint32_t;

// The bytes of a buffer holding the given pixels.
inline std::vector<std::uint8_t> BufferOf(const std::vector<Pixel>& pixels) {
    std::vector<std::uint8_t> bytes(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        for (int b = 0; b < 4; ++b) {
            bytes[i * 4 + b] = static_cast<std::uint8_t>(pixels[i] >> (8 * b));
        }
    }
    return bytes;
}

// The pixels of an element, row after row; empty when it has no bits.
inline std::vector<Pixel> PixelsOf(const Orvo::Graphics::GraphicsElement& element) {
    std::vector<Pixel> pixels;
    if (element.GetBits() == nullptr) {
        return pixels;
    }
    const std::size_t count = static_cast<std::size_t>(element.GetWidth()) *
                              static_cast<std::size_t>(element.GetHeight());
    const std::uint8_t* bytes = element.GetBits();
    for (std::size_t i = 0; i < count; ++i) {
        Pixel value = 0;
        for (int b = 0; b < 4; ++b) {
            value |= static_cast<Pixel>(bytes[i * 4 + b]) << (8 * b);
        }
        pixels.push_back(value);
    }
    return pixels;
}

// An element holding the given pixels (width x height of them).
class Picture : public Orvo::Graphics::GraphicsElement {
public:
    Picture(std::int32_t pictureWidth, std::int32_t pictureHeight, const std::vector<Pixel>& pixels)
        : GraphicsElement(u"Deneme", BufferOf(pixels).data(), pictureWidth, pictureHeight) {}
    using GraphicsElement::operator=;
};

// Counts the calls of Clear, to show that edits reach an override.
class CountingElement : public Orvo::Graphics::GraphicsElement {
public:
    using GraphicsElement::GraphicsElement;
    using GraphicsElement::operator=;
    void Clear() override {
        ++clearCalls;
        GraphicsElement::Clear();
    }
    int clearCalls = 0;
};

inline const std::u16string CaptionCreateBits = u"Bit Oluşturma Hatası";
inline const std::u16string CaptionEditBits = u"Bit Düzenleme Hatası";
inline const std::u16string CaptionEditRaster = u"Raster Düzenleme Hatası";
inline const std::u16string CaptionGetPixel = u"Grafik Elemanı Erişim Hatası";
inline const std::u16string CaptionSetPixel = u"Grafik Elemanı Düzenleme Hatası";

inline RecordedBox NoBitsBox(const std::u16string& caption = CaptionCreateBits) {
    return {u"Bitler oluşturulmamış", caption, ErrorBoxFlags};
}
inline RecordedBox NoSizeBox() {
    return {u"Bitlerin boyutu seçilmemiş", CaptionCreateBits, ErrorBoxFlags};
}
// The standard library's own text for a failed allocation, under a caption.
inline RecordedBox AllocationBox(const std::u16string& caption) {
    return {Orvo::Error::ToWideString(std::bad_alloc().what()), caption, ErrorBoxFlags};
}

}  // namespace HalvoraTest

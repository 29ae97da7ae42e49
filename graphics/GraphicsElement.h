// Orvo::Graphics::GraphicsElement: a named raster of 32-bit pixels.
//
// The pixels live in one owned buffer of width x height x 4 bytes: rows from
// the top without padding, each pixel stored blue, green, red, alpha, pixel
// (x, y) at byte offset (y * width + x) * 4. A buffer handed in by a caller is
// always copied, never adopted.
//
// Every edit is copy-based: a buffer builder (a static function taking a
// source buffer and its size) makes a complete new buffer, SetBits copies it
// into the element, and the temporary is released. Each operation that can
// fail shows its own error box (error/Handlers.h) and answers a failure value.
//
// States: empty (0 x 0, no bits), filled, or sized without bits (a size but no
// buffer: from the second constructor with a null source, or SetWidth /
// SetHeight on an element without bits). Nothing ever reads or writes through
// a missing buffer.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/Color.h"

namespace Orvo::Graphics {

// Four bytes in storage order (blue, green, red, alpha): the fill pixel of
// SetWidth and SetHeight.
struct FillPixel {
    std::uint8_t bytes[4] = {0, 0, 0, 0};
};

class GraphicsElement {
public:
    explicit GraphicsElement(const std::u16string& name);
    GraphicsElement(const std::u16string& name, const std::uint8_t* source, std::int32_t width,
                    std::int32_t height);
    GraphicsElement(const GraphicsElement&) = delete;

    // The virtual operations, in the order of their slots.
    virtual ~GraphicsElement();
    virtual GraphicsElement& operator=(const GraphicsElement& other);
    virtual bool operator==(const GraphicsElement& other) const;
    virtual bool operator!=(const GraphicsElement& other) const;
    virtual const std::u16string& GetName() const;
    virtual void SetName(const std::u16string& newName);
    virtual std::int32_t GetWidth() const;
    virtual bool SetWidth(std::int32_t newWidth, FillPixel fill, bool stretch);
    virtual std::int32_t GetHeight() const;
    virtual bool SetHeight(std::int32_t newHeight, FillPixel fill, bool stretch);
    virtual std::uint8_t* GetBits() const;
    virtual bool SetBits(const std::uint8_t* source, std::int32_t newWidth, std::int32_t newHeight);
    virtual bool GetPixel(std::int32_t x, std::int32_t y, Color& color) const;
    virtual bool SetPixel(std::int32_t x, std::int32_t y, Color color);
    virtual bool Rotate(float angle);
    virtual bool Scale(std::int32_t newWidth, std::int32_t newHeight);
    virtual bool ScaleToRect(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom);
    virtual bool FlipVertical();
    virtual bool FlipHorizontal();
    virtual void Clear();

protected:
    // Written directly by Image's load (not through SetWidth / SetHeight).
    std::u16string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t* bits = nullptr;

private:
    // Ends an edit: null (the builder failed and showed its box) leaves the
    // element as it was; otherwise the buffer is copied in with SetBits and
    // released, and a refused copy leaves the element empty (Clear).
    bool ReplaceBits(std::uint8_t* buffer, std::int32_t newWidth, std::int32_t newHeight);

    // Buffer builders: each answers a new buffer (new[]) that the caller
    // releases with delete[], or null after its error box.
    static std::uint8_t* CreateBits(const std::uint8_t* source, std::int32_t width,
                                    std::int32_t height);
    static std::uint8_t* ResizeBitsWidth(const std::uint8_t* source, std::int32_t sourceWidth,
                                         std::int32_t sourceHeight, std::int32_t newWidth,
                                         std::int32_t newHeight, FillPixel fill, bool stretch);
    static std::uint8_t* ResizeBitsHeight(const std::uint8_t* source, std::int32_t sourceWidth,
                                          std::int32_t sourceHeight, std::int32_t newWidth,
                                          std::int32_t newHeight, FillPixel fill, bool stretch);
    static std::uint8_t* ScaleBits(const std::uint8_t* source, std::int32_t sourceWidth,
                                   std::int32_t sourceHeight, std::int32_t newWidth,
                                   std::int32_t newHeight);
    static std::uint8_t* RotateBits(const std::uint8_t* source, std::int32_t sourceWidth,
                                    std::int32_t sourceHeight, float angle, std::int32_t& newWidth,
                                    std::int32_t& newHeight);
    static std::uint8_t* FlipBitsVertical(const std::uint8_t* source, std::int32_t sourceWidth,
                                          std::int32_t sourceHeight);
    static std::uint8_t* FlipBitsHorizontal(const std::uint8_t* source, std::int32_t sourceWidth,
                                            std::int32_t sourceHeight);
};

}  // namespace Orvo::Graphics

// Orvo::Graphics::GraphicsElement: a named raster of 32-bit pixels.
//
// The pixels live in one owned buffer of width x height x 4 bytes: rows from
// the top without padding, each pixel stored blue, green, red, alpha, pixel
// (x, y) at byte offset (y * width + x) * 4. A buffer handed in by a caller is
// always copied, never adopted. Byte counts are computed in 64 bits; a buffer
// holds at most 2^31 - 1 bytes (about 536 million pixels), and a larger or
// negative size fails as an allocation failure instead of wrapping around.
//
// Every edit is copy-based: a buffer builder (a function of the edit's own
// source file, taking a source buffer and its size) makes a complete new buffer, SetBits copies it
// into the element, and the temporary is released. Each operation that can
// fail shows its own error box (error/Handlers.h) and answers a failure value.
//
// States: empty (0 x 0, no bits), filled, or sized without bits (a size but no
// buffer: from the second constructor with a null source, or SetWidth /
// SetHeight on an element without bits). Nothing ever reads or writes through
// a missing buffer.
//
// Contents:
//   FillPixel         the pixel a size change fills new space with
//   GraphicsElement   the raster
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
    // An empty element (0 x 0, no bits) with the given name.
    explicit GraphicsElement(const std::u16string& name);
    // An element of width x height. With a source, its pixels are copied
    // (SetBits); a refused source leaves the element empty after the box.
    // Without one (null) the element is sized without bits and nothing is
    // shown.
    GraphicsElement(const std::u16string& name, const std::uint8_t* source, std::int32_t width,
                    std::int32_t height);
    GraphicsElement(const GraphicsElement&) = delete;

    // The virtual operations, in the order of their slots.

    // Releases the bits.
    virtual ~GraphicsElement();
    // Copies the name, then the size and a copy of the bits (SetBits). From an
    // element without bits: the name is copied, "Bitler oluşturulmamış" is
    // shown and this element ends empty. Self-assignment changes nothing.
    virtual GraphicsElement& operator=(const GraphicsElement& other);
    // Same width, same height and the same pixel bytes (alpha included);
    // names are ignored. With no pixels (a dimension 0 or less) equal sizes
    // suffice; a missing buffer equals only another missing one.
    virtual bool operator==(const GraphicsElement& other) const;
    virtual bool operator!=(const GraphicsElement& other) const;

    virtual const std::u16string& GetName() const;
    virtual void SetName(const std::u16string& newName);
    virtual std::int32_t GetWidth() const;

    // Crops or pads each row at the right with the fill pixel, or with
    // stretch resamples as Scale does. Without bits only the width is
    // recorded (any value, true). A width of 0 is refused by SetBits and
    // leaves the element empty; a negative or too large one fails as an
    // allocation failure and leaves it unchanged.
    virtual bool SetWidth(std::int32_t newWidth, FillPixel fill, bool stretch);
    virtual std::int32_t GetHeight() const;
    // The same for the height: rows are dropped or added at the bottom.
    virtual bool SetHeight(std::int32_t newHeight, FillPixel fill, bool stretch);

    // The buffer, lent (null when there are no bits); valid until the next
    // operation that replaces or clears the bits.
    virtual std::uint8_t* GetBits() const;
    // Replaces the bits with a copy of newWidth x newHeight pixels from
    // source (which may be this element's own buffer). Refused: a null
    // source, a zero dimension, a negative or too large one; the element is
    // then cleared and false returned.
    virtual bool SetBits(const std::uint8_t* source, std::int32_t newWidth, std::int32_t newHeight);

    // Reads / writes pixel (x, y), 0 <= x < width and 0 <= y < height. Any
    // other coordinate, or an element without bits, is refused with a box;
    // the caller's colour or the bits are then left untouched.
    virtual bool GetPixel(std::int32_t x, std::int32_t y, Color& color) const;
    virtual bool SetPixel(std::int32_t x, std::int32_t y, Color color);

    // Turns the picture about its centre, counter-clockwise on screen for a
    // positive angle in degrees; the size becomes the rotated bounding box.
    // Multiples of 90 are exact and lossless. A non-finite angle, one too
    // large to turn into a rotation, an element without bits or one with no
    // pixels fails with a box, unchanged.
    virtual bool Rotate(float angle);
    // Nearest-pixel resampling to newWidth x newHeight. Fails with a box, the
    // element unchanged, when it has no pixels or the size is negative or too
    // large; a zero size leaves it empty.
    virtual bool Scale(std::int32_t newWidth, std::int32_t newHeight);
    // Scale to the rectangle's width and height; its position is not used.
    virtual bool ScaleToRect(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom);
    // Mirror top to bottom / left to right. An element with no pixels or no
    // bits fails with a box, unchanged.
    virtual bool FlipVertical();
    virtual bool FlipHorizontal();
    // Releases the bits; the size becomes 0 x 0 and the name stays.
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
};

}  // namespace Orvo::Graphics

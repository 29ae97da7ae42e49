// DeepConversion: 32-bit rows from a picture of more than 8 bits per sample
// (16-bit and 32-bit integers, floating point, complex numbers; grey, RGB and
// RGBA), written so that a border stays a border and nothing else becomes one.
//
// Each sample is scaled to 0..255, rounded, with two fixed points: a zero
// sample gives 0, and a non-zero sample gives at least 1. Integers are scaled
// by their type's range (16 bits: value / 257), signed ones by their
// magnitude. Floating-point samples are taken as 0..1 when the picture stays
// within that range, else scaled by the picture's largest magnitude; a sample
// that is not a number counts as non-zero. Complex samples use their modulus.
// Grey gives red = green = blue; alpha, when the picture has none, is 255.
#pragma once

#include <FreeImage.h>

#include <cstdint>

namespace Orvo::Decoder {

class DeepConversion {
public:
    // True for the picture types this class converts: every type of more
    // than 8 bits per sample the library has.
    static bool Handles(FIBITMAP* bitmap);

    // Prepares the conversion of `picture` (not owned; must outlive this).
    // `whiteIsZero`: unsigned grey samples count from white (0) to black
    // (the largest value), as a TIFF may declare; they are turned round.
    explicit DeepConversion(FIBITMAP* picture, bool whiteIsZero = false);

    // Writes the library's scanline `line` as width x 4 bytes (blue, green,
    // red, alpha) into `out`.
    void ConvertLine(unsigned line, std::uint8_t* out) const;

private:
    FIBITMAP* bitmap;
    FREE_IMAGE_TYPE type;
    unsigned width;
    double floatScale = 255.0;
    bool minIsWhite = false;
};

}  // namespace Orvo::Decoder

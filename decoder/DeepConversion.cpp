/*
 * Reduces deep samples to one byte each in two passes. For floating-point and complex pictures the
 * constructor first scans every pixel for the largest finite magnitude and fixes one scale for the
 * whole picture, so that rows converted separately agree in brightness. ConvertLine then picks the
 * sample layout from the stored type and sends each sample through a small helper, which keeps
 * zero apart from non-zero, before the four bytes are written. Integer types need no scan, as
 * their range is known. After construction nothing in the object changes, so rows may be converted
 * in any order.
 */
#include "decoder/DeepConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvo::Decoder {

namespace {

// value / range scaled to 0..255, rounded; never 0 for a non-zero value.
std::uint8_t FromInteger(std::uint64_t value, std::uint64_t range) {
    if (value == 0) {
        return 0;
    }
    // Adding half the range rounds to nearest: with range 65535, 32768 gives 8388607 / 65535 =
    // 128. A value of 100 gives 58267 / 65535 = 0, which the clamp lifts to 1. The product needs
    // 64 bits, since a 32-bit sample times 255 overflows 32.
    const std::uint64_t scaled = (value * 255 + range / 2) / range;
    return static_cast<std::uint8_t>(std::clamp<std::uint64_t>(scaled, 1, 255));
}

std::uint8_t From16(std::uint16_t value) {
    return FromInteger(value, 0xFFFF);
}

// The sample is widened to 64 bits before it is negated, so the lowest value of a type has a
// magnitude too: -32768 becomes 32768, which against 32767 still gives 255.
std::uint8_t FromSigned(std::int64_t value, std::uint64_t range) {
    return FromInteger(static_cast<std::uint64_t>(value < 0 ? -value : value), range);
}

// Negative zero compares equal to 0.0 and gives 0. Infinity passes through the rounding and is
// clamped to 255, while -0.001 at scale 255 rounds to 0 and is lifted to 1.
std::uint8_t FromReal(double value, double scale) {
    if (value == 0.0) {
        return 0;
    }
    // Must come before the clamp, which would hand a NaN through to an integer cast that is
    // undefined for it.
    if (std::isnan(value)) {
        return 1;
    }
    const double scaled = std::round(std::fabs(value) * scale);
    return static_cast<std::uint8_t>(std::clamp(scaled, 1.0, 255.0));
}

// An alpha sample in 0..1: plain scaling, no fixed point needed.
std::uint8_t AlphaFromReal(float value) {
    // Written as a negated comparison so that NaN lands here along with zero and negative values.
    // Unlike the colour samples, a tiny positive alpha may still round to 0.
    if (!(value > 0.0f)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::lround(std::min(value, 1.0f) * 255.0f));
}

void Put(std::uint8_t* out, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
         std::uint8_t alpha) {
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    out[3] = alpha;
}

// The largest finite magnitude of the picture's samples.
template <typename Sample>
double LargestMagnitude(FIBITMAP* bitmap, unsigned samplesPerLine) {
    double largest = 0.0;
    const unsigned height = FreeImage_GetHeight(bitmap);
    for (unsigned y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const Sample*>(FreeImage_GetScanLine(bitmap, y));
        for (unsigned i = 0; i < samplesPerLine; ++i) {
            const double value = std::fabs(static_cast<double>(line[i]));
            // An infinite sample must not set the scale: 255 / infinity is 0, and every finite
            // non-zero sample would then collapse to 1.
            if (std::isfinite(value)) {
                largest = std::max(largest, value);
            }
        }
    }
    return largest;
}

}  // namespace

// Keep this list in step with the switch in ConvertLine: a type accepted here without a case there
// would come out as opaque white.
bool DeepConversion::Handles(FIBITMAP* bitmap) {
    switch (FreeImage_GetImageType(bitmap)) {
        case FIT_UINT16:
        case FIT_INT16:
        case FIT_UINT32:
        case FIT_INT32:
        case FIT_FLOAT:
        case FIT_DOUBLE:
        case FIT_COMPLEX:
        case FIT_RGB16:
        case FIT_RGBA16:
        case FIT_RGBF:
        case FIT_RGBAF:
            return true;
        default:
            return false;
    }
}

DeepConversion::DeepConversion(FIBITMAP* picture, bool whiteIsZero)
    : bitmap(picture),
      type(FreeImage_GetImageType(picture)),
      width(FreeImage_GetWidth(picture)),
      minIsWhite(whiteIsZero) {
    double largest = 0.0;
    switch (type) {
        case FIT_FLOAT:
            largest = LargestMagnitude<float>(bitmap, width);
            break;
        case FIT_DOUBLE:
            largest = LargestMagnitude<double>(bitmap, width);
            break;
        case FIT_RGBF:
            largest = LargestMagnitude<float>(bitmap, width * 3);
            break;
        case FIT_RGBAF:
            // Alpha is scaled apart; its magnitude is in 0..1 anyway.
            largest = LargestMagnitude<float>(bitmap, width * 4);
            break;
        case FIT_COMPLEX: {
            const unsigned height = FreeImage_GetHeight(bitmap);
            for (unsigned y = 0; y < height; ++y) {
                const auto* line =
                    reinterpret_cast<const FICOMPLEX*>(FreeImage_GetScanLine(bitmap, y));
                for (unsigned x = 0; x < width; ++x) {
                    const double modulus = std::hypot(line[x].r, line[x].i);
                    if (std::isfinite(modulus)) {
                        largest = std::max(largest, modulus);
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    // A picture whose largest magnitude is 4.0 gets the scale 63.75, so a sample of 2.0 becomes
    // 127.5, rounded to 128. One that peaks at 0.5 keeps 255 and is not brightened. An all-zero
    // picture also keeps 255, which avoids a division by zero.
    floatScale = largest > 1.0 ? 255.0 / largest : 255.0;
}

void DeepConversion::ConvertLine(unsigned line, std::uint8_t* out) const {
    const BYTE* bits = FreeImage_GetScanLine(bitmap, static_cast<int>(line));
    for (unsigned x = 0; x < width; ++x, out += 4) {
        switch (type) {
            case FIT_UINT16: {
                const std::uint16_t sample = reinterpret_cast<const std::uint16_t*>(bits)[x];
                // The turn happens before scaling, so the zero rule applies to the turned value:
                // 65535 becomes 0 and gives 0, while 65534 becomes 1 and gives 1.
                const std::uint8_t v =
                    From16(minIsWhite ? static_cast<std::uint16_t>(0xFFFF - sample) : sample);
                Put(out, v, v, v, 255);
                break;
            }
            case FIT_INT16: {
                const std::uint8_t v =
                    FromSigned(reinterpret_cast<const std::int16_t*>(bits)[x], 0x7FFF);
                Put(out, v, v, v, 255);
                break;
            }
            case FIT_UINT32: {
                const std::uint8_t v = FromInteger(
                    minIsWhite ? 0xFFFFFFFFu - reinterpret_cast<const std::uint32_t*>(bits)[x]
                               : reinterpret_cast<const std::uint32_t*>(bits)[x],
                    0xFFFFFFFFu);
                Put(out, v, v, v, 255);
                break;
            }
            case FIT_INT32: {
                const std::uint8_t v =
                    FromSigned(reinterpret_cast<const std::int32_t*>(bits)[x], 0x7FFFFFFF);
                Put(out, v, v, v, 255);
                break;
            }
            case FIT_FLOAT: {
                const std::uint8_t v =
                    FromReal(reinterpret_cast<const float*>(bits)[x], floatScale);
                Put(out, v, v, v, 255);
                break;
            }
            case FIT_DOUBLE: {
                const std::uint8_t v =
                    FromReal(reinterpret_cast<const double*>(bits)[x], floatScale);
                Put(out, v, v, v, 255);
                break;
            }
            case FIT_COMPLEX: {
                const FICOMPLEX& c = reinterpret_cast<const FICOMPLEX*>(bits)[x];
                const double modulus = std::hypot(c.r, c.i);
                // The parts are tested one by one because hypot of an infinity and a NaN is
                // infinity, which would give 255 instead of 1.
                const std::uint8_t v =
                    std::isnan(c.r) || std::isnan(c.i) ? 1 : FromReal(modulus, floatScale);
                Put(out, v, v, v, 255);
                break;
            }
            case FIT_RGB16: {
                const FIRGB16& p = reinterpret_cast<const FIRGB16*>(bits)[x];
                Put(out, From16(p.red), From16(p.green), From16(p.blue), 255);
                break;
            }
            case FIT_RGBA16: {
                const FIRGBA16& p = reinterpret_cast<const FIRGBA16*>(bits)[x];
                Put(out, From16(p.red), From16(p.green), From16(p.blue), From16(p.alpha));
                break;
            }
            case FIT_RGBF: {
                const FIRGBF& p = reinterpret_cast<const FIRGBF*>(bits)[x];
                Put(out, FromReal(p.red, floatScale), FromReal(p.green, floatScale),
                    FromReal(p.blue, floatScale), 255);
                break;
            }
            case FIT_RGBAF: {
                const FIRGBAF& p = reinterpret_cast<const FIRGBAF*>(bits)[x];
                Put(out, FromReal(p.red, floatScale), FromReal(p.green, floatScale),
                    FromReal(p.blue, floatScale), AlphaFromReal(p.alpha));
                break;
            }
            default:  // not converted here (Handles answers false)
                Put(out, 255, 255, 255, 255);
                break;
        }
    }
}

}  // namespace Orvo::Decoder

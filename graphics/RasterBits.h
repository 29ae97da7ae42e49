// The raster's buffer arithmetic, shared by the three files of
// GraphicsElement (ownership and pixel access; size changes and scaling;
// rotation and mirroring). Not part of the raster's interface.
//
// A buffer holds width x height pixels of BytesPerPixel bytes, rows from the
// top without padding. Byte counts are computed in 64 bits and checked before
// anything is allocated: a negative dimension, or a buffer of more than
// 2^31 - 1 bytes (a byte count that would overflow a signed 32-bit number), is
// refused as an allocation failure (std::bad_alloc), so a size never wraps
// into a small buffer.
//
// Contents:
//   Caption..., Message...   the raster's captions and messages
//   BytesPerPixel, MaxBufferBytes, BufferBytes   the buffer's arithmetic
//   LoadPixel, StorePixel    one pixel as a 32-bit value
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "graphics/Color.h"

namespace Orvo::Graphics::RasterBits {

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
constexpr std::u16string_view MessageAngleNotFinite = u"Döndürme açısı geçerli bir sayı değil!";
constexpr std::u16string_view MessageAngleTooLarge = u"Döndürme açısı çok büyük!";

// The bytes of one stored pixel, as a signed count for the raster's offsets.
constexpr std::int64_t BytesPerPixel = static_cast<std::int64_t>(StoredPixelBytes);
// The largest buffer a raster holds: its byte count fits a signed 32-bit number.
constexpr std::int64_t MaxBufferBytes = std::numeric_limits<std::int32_t>::max();

// Throws an Orvo::Error::Exception with the message and caption.
[[noreturn]] void Throw(std::u16string_view message, std::u16string_view caption);

// The byte count of a width x height buffer; throws std::bad_alloc for a
// negative dimension or a buffer larger than MaxBufferBytes.
std::size_t BufferBytes(std::int64_t width, std::int64_t height);

// A new, uninitialised buffer, released with delete[]. A large one is marked
// for 2 MiB pages (a hint only).
std::uint8_t* NewBuffer(std::size_t bytes);

// A pixel as one 32-bit value (its four stored bytes, in memory order).
inline std::uint32_t LoadPixel(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void StorePixel(std::uint8_t* at, std::uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

// Nearest integer, halves away from zero (as std::lround), for the finite
// values the raster maps (well inside 64 bits). Exact: the fraction of a float
// is found without rounding.
std::int64_t RoundHalfAway(float value);

}  // namespace Orvo::Graphics::RasterBits

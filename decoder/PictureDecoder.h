// PictureDecoder: the image library's load sequence over a picture's bytes,
// run inside the decoding process.
//
// The format comes from the file's name, as the viewer always chose it, and
// must agree with what the content says it is. The picture's size is known
// before any pixel is decoded (a header-only load, or the GIF stream read by
// StreamProbe) and a picture above the pixel cap is refused. Then: decode,
// mirror so the top row comes first, convert to 32 bits (through the library's
// standard type for 16-bit and floating-point pictures), and copy the rows
// into the destination the caller provides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/DecodeProtocol.h"

namespace Orvo::Decoder {

class PictureDecoder {
public:
    // Answers the destination for `bytes` bytes of pixels, or null with errno
    // set when there is none.
    using PixelDestination = std::function<std::uint8_t*(std::size_t bytes)>;

    PictureDecoder(std::string fileName, std::uint64_t maxPixels);

    // Decodes `bytes` (taken over: JPEG metadata is removed in place) and, on
    // success, writes width * height * 4 bytes of pixels, top row first, blue,
    // green, red, alpha, into the destination. The reply tells how far it got.
    Graphics::DecodeProtocol::Reply Decode(std::vector<std::uint8_t> bytes,
                                           const PixelDestination& destination) const;

private:
    std::string fileName;
    std::uint64_t maxPixels;
};

}  // namespace Orvo::Decoder

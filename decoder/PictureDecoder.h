// PictureDecoder: the image library's load sequence over a picture's bytes,
// run inside the decoding process.
//
// The format comes from the file's name, as the viewer always chose it, and
// must agree with what the content says it is. The picture's size is known
// before any pixel is decoded (a header-only load, or the GIF stream read by
// StreamProbe) and a picture above the pixel cap is refused. Then: decode,
// mirror so the top row comes first, convert to 32 bits (through the library's
// standard type for 16-bit and floating-point pictures), and hand the rows to
// the writer the caller provides.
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
    // Receives the pixels: first called with the total size and no bytes
    // (source null), then with pieces of the pixels at their byte offsets, in
    // order. Answers false, with errno set, when it cannot take them.
    using PixelWriter =
        std::function<bool(const std::uint8_t* source, std::size_t bytes, std::size_t offset)>;

    PictureDecoder(std::string fileName, std::uint64_t maxPixels);

    // Decodes `bytes` (taken over: JPEG metadata is removed in place) and, on
    // success, hands width * height * 4 bytes of pixels, top row first, blue,
    // green, red, alpha, to the writer. The reply tells how far it got.
    Graphics::DecodeProtocol::Reply Decode(std::vector<std::uint8_t> bytes,
                                           const PixelWriter& writer) const;

private:
    std::string fileName;
    std::uint64_t maxPixels;
};

}  // namespace Orvo::Decoder

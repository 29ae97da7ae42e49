// Orvo::Graphics::DecodedPicture: what one decoding in the decoding process
// answered, with the pixels it handed over (see ImageDecoder.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/DecodeProtocol.h"

namespace Orvo::Graphics {

// The answer of one decoding. Either `reason` is set (the decoder was refused,
// could not run, died, overran its time or answered garbage: the load fails
// with that reason), or `stage` tells how far the decoder got; for Decoded,
// `pixels` holds width * height * 4 bytes until the object is destroyed.
class DecodedPicture {
public:
    DecodedPicture() = default;
    DecodedPicture(DecodedPicture&& other) noexcept;
    DecodedPicture& operator=(DecodedPicture&&) = delete;
    DecodedPicture(const DecodedPicture&) = delete;
    ~DecodedPicture();

    DecodeProtocol::Stage stage = DecodeProtocol::Stage::NotLoaded;
    std::int32_t format = -1;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitDepth = 0;
    int errorNumber = 0;
    const std::uint8_t* pixels = nullptr;
    std::u16string reason;

private:
    friend class ImageDecoder;
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;
};

}  // namespace Orvo::Graphics

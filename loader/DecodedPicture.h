// Orvo::Loader::DecodedPicture: what one load answered, with the pixels the
// decoding process handed over (see DecoderClient.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "loader/LoadOutcome.h"

namespace Orvo::Loader {

// The answer of one load. When `outcome` is Loaded, `pixels` holds width *
// height * 4 bytes (top row first; blue, green, red, alpha) until the object
// is destroyed; otherwise the outcome says how the load ended.
class DecodedPicture {
public:
    DecodedPicture() = default;
    explicit DecodedPicture(LoadOutcome ending) : outcome(std::move(ending)) {}
    DecodedPicture(DecodedPicture&& other) noexcept;
    DecodedPicture& operator=(DecodedPicture&&) = delete;
    DecodedPicture(const DecodedPicture&) = delete;
    ~DecodedPicture();

    LoadOutcome outcome{LoadEnding::NotLoaded};
    std::int32_t format = -1;  // the image library's format identifier from the name
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitDepth = 0;
    // The frames (or pages, or icon entries) the file holds, the first decoded;
    // 0 when the format has no such count.
    std::uint32_t frames = 0;
    const std::uint8_t* pixels = nullptr;

private:
    friend class DecoderClient;
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;
};

}  // namespace Orvo::Loader

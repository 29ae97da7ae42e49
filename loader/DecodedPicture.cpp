/*
 * Hands the mapping behind a picture's pixels from one object to another, so that a single owner
 * unmaps it.
 */
#include "loader/DecodedPicture.h"

#include <sys/mman.h>

#include <utility>

namespace Orvo::Loader {

// The source keeps its width and height but its mapping becomes null, so its destructor unmaps
// nothing.
DecodedPicture::DecodedPicture(DecodedPicture&& other) noexcept
    : outcome(std::move(other.outcome)),
      format(other.format),
      width(other.width),
      height(other.height),
      bitDepth(other.bitDepth),
      frames(other.frames),
      pixels(std::exchange(other.pixels, nullptr)),
      mapping(std::exchange(other.mapping, nullptr)),
      mappingBytes(std::exchange(other.mappingBytes, 0)) {}

DecodedPicture::~DecodedPicture() {
    // Null after a move, or when the load ended before MapPixels succeeded.
    if (mapping != nullptr) {
        munmap(mapping, mappingBytes);
    }
}

}  // namespace Orvo::Loader

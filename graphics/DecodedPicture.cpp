/*
 * Hands the mapped pixel memory from one object to another, so that it is unmapped once, by the
 * last holder.
 */
#include "graphics/DecodedPicture.h"

#include <sys/mman.h>

#include <utility>

namespace Orvo::Graphics {

// Nulling the source's mapping keeps its destructor from unmapping pixels this object now holds.
DecodedPicture::DecodedPicture(DecodedPicture&& other) noexcept
    : stage(other.stage),
      format(other.format),
      width(other.width),
      height(other.height),
      bitDepth(other.bitDepth),
      errorNumber(other.errorNumber),
      pixels(std::exchange(other.pixels, nullptr)),
      reason(std::move(other.reason)),
      mapping(std::exchange(other.mapping, nullptr)),
      mappingBytes(std::exchange(other.mappingBytes, 0)) {}

DecodedPicture::~DecodedPicture() {
    if (mapping != nullptr) {
        munmap(mapping, mappingBytes);
    }
}

}  // namespace Orvo::Graphics

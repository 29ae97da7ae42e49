// Orvo::Loader::PictureSignature: whether the first bytes of a file can begin
// a picture, judged before the rest of the file is read.
//
// Most picture formats open with fixed bytes. When the file's name gives such
// a format and its first bytes open no picture format at all, the file is not
// a picture (a text, an archive, a film...) and the load stops there, having
// read only those bytes. Formats without fixed opening bytes (TGA, WBMP, and
// names the table does not know) are always let through to the decoder, which
// judges the whole content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Orvo::Loader {

class PictureSignature {
public:
    // How many first bytes the judgement needs (fewer in a shorter file).
    static constexpr std::size_t Bytes = 16;

    // True when `extension` (without the dot, any case) names a format with
    // fixed opening bytes.
    static bool HasSignature(std::string_view extension);
    // True when the bytes open some picture format the program can read.
    static bool OpensAPicture(const std::uint8_t* data, std::size_t size);
};

}  // namespace Orvo::Loader

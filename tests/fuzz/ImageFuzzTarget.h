// The fuzz target over the whole path from a picture file's bytes to a zone
// count, shared by the libFuzzer harness and the corpus replay of the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace HalvoraFuzz {

// The extension the bytes are saved under (it selects the format): "png",
// "gif", "jpg", "bmp", "ico", "tif"...
void SetExtension(const std::string& extension);

// Outcomes so far, for the summary line.
struct Outcomes {
    std::uint64_t runs = 0;
    std::uint64_t counted = 0;          // loaded and counted
    std::uint64_t streamedCounted = 0;  // counted a row at a time
    std::uint64_t refused = 0;          // a load box of any other kind
    std::uint64_t decoderCrashes = 0;   // the decoder died: contained
    std::uint64_t decoderTimeouts = 0;
    std::uint64_t otherBoxes = 0;  // boxes of the map or the raster
};
const Outcomes& GetOutcomes();
std::string FormatOutcomes();

// One input: our own stream readers in this process, the streamed count, then
// the file through the decoding process into an image, a map and its zone
// count.
int RunOne(const std::uint8_t* data, std::size_t size);

}  // namespace HalvoraFuzz

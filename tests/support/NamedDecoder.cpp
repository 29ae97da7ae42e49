// Every test program names the decoder it starts: the one this build made
// (HALVORA_DECODER_PATH), never one found by searching.
#include "graphics/Image.h"

namespace {

const bool named = [] {
    Orvo::Graphics::SetImageDecoderPath(HALVORA_DECODER_PATH);
    return true;
}();

}  // namespace

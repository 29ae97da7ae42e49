// The libFuzzer entry points. The format is chosen by HALVORA_FUZZ_FORMAT
// (png when unset); scripts/fuzz runs one format at a time.
// HALVORA_FUZZ_DECODER names the decoder to start (default: the one found
// beside the harness).
#include <cstdlib>

#include "graphics/Image.h"
#include "tests/fuzz/ImageFuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* format = std::getenv("HALVORA_FUZZ_FORMAT");
    HalvoraFuzz::SetExtension(format != nullptr && *format != '\0' ? format : "png");
    const char* decoder = std::getenv("HALVORA_FUZZ_DECODER");
    if (decoder != nullptr) {
        Orvo::Graphics::SetImageDecoderPath(decoder);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return HalvoraFuzz::RunOne(data, size);
}

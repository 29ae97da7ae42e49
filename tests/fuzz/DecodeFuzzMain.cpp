// A second libFuzzer harness: the decoder's own load sequence (PictureDecoder
// with the image library) in this process, with nothing between the fuzzer
// and the library. Far faster than a process per input, and it finds what
// the library does with hostile bytes; such crashes are what halvora-decode
// contains in the program. Run it in libFuzzer's fork mode so the fuzzing
// goes on past them (scripts/fuzz --decoder does).
#include <FreeImage.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/PictureDecoder.h"

namespace {

std::string& FileName() {
    static std::string name = "input.png";
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* format = std::getenv("HALVORA_FUZZ_FORMAT");
    FileName() = std::string("input.") + (format != nullptr && *format != '\0' ? format : "png");
    FreeImage_Initialise(FALSE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Pictures up to 16 megapixels, as the whole-path harness allows.
    const Orvo::Decoder::PictureDecoder decoder(FileName(), std::uint64_t{16} << 20);
    std::vector<std::uint8_t> pixels;
    decoder.Decode(Orvo::Decoder::PictureDecoder::Bytes(data, size),
                   [&](const std::uint8_t* source, std::size_t bytes, std::size_t offset) {
                       if (source == nullptr) {
                           pixels.resize(bytes);
                       } else if (offset + bytes <= pixels.size()) {
                           std::memcpy(pixels.data() + offset, source, bytes);
                       } else {
                           std::abort();  // the decoder wrote past what it announced
                       }
                       return true;
                   });
    return 0;
}

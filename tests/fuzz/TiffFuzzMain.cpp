// The libFuzzer entry point of the TIFF row reader's target (scripts/fuzz --tiff).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/RowsFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return HalvoraFuzz::RunTiff(data, size);
}

// The libFuzzer entry point of the row readers' target (scripts/fuzz --rows).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/RowsFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return HalvoraFuzz::RunRows(data, size);
}

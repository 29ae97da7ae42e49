// The fuzz target of our own row readers alone, in this process: the bytes
// read as a PNG and as a BMP, in memory and through a descriptor, by
// StreamedReader (PngRows for PNG). Shared by the libFuzzer harness
// (rows_fuzzer) and the corpus replay of the tests (rows_replay).
#pragma once

#include <cstddef>
#include <cstdint>

namespace HalvoraFuzz {

// One input. Aborts when a reader breaks its contract: a picture answered
// whole that gave another number of rows than it declared, rows before a
// declared size, or a refusal before any row after rows went out.
int RunRows(const std::uint8_t* data, std::size_t size);

}  // namespace HalvoraFuzz

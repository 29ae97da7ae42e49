// The fuzz targets of our own row readers alone, in this process. Rows: the
// bytes read as a PNG and as a BMP, in memory and through a descriptor, by
// StreamedReader (PngRows for PNG). TIFF: the bytes read as a TIFF through a
// descriptor (StreamedTiff, over the TIFF library). Shared by the libFuzzer
// harnesses (rows_fuzzer, tiff_fuzzer) and the corpus replays of the tests
// (rows_replay, rows_replay --tiff).
#pragma once

#include <cstddef>
#include <cstdint>

namespace HalvoraFuzz {

// One input. Aborts when a reader breaks its contract: a picture answered
// whole that gave another number of rows than it declared, rows before a
// declared size, or a refusal before any row after rows went out.
int RunRows(const std::uint8_t* data, std::size_t size);
// The same for the TIFF reader. A picture of more pixels than a count would
// take on a small machine is refused at its size, as the count's client
// refuses it, so that the fuzzer explores the reading, not the allocator.
int RunTiff(const std::uint8_t* data, std::size_t size);

}  // namespace HalvoraFuzz

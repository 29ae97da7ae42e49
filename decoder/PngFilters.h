// PngFilters: the Paeth row filter undone, the step that dominates the
// decoding of map PNGs (their writers Paeth-filter most rows):
//
//   c b      p = a + b - c; the one of a, b, c nearest to p, ties to a,
//   a x      then b; x' = x + that one (mod 256)
//
// Pixels of 3 and 4 bytes depend on each other left to right, so a whole
// pixel's channels are computed at once in 16-bit lanes: with SSE4.1's
// absolute values and blends where the processor has them, else with SSE2;
// other steps, and processors without SSE2, take the scalar form. The
// SSE4.1 form also writes the flat stretches of maps (zero residuals under a
// row above that repeats its pixel) sixteen bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvo::Decoder {

class PngFilters {
public:
    enum class PaethForm { Scalar, Sse2, Blend };

    // Whether this processor runs `form`.
    static bool HasForm(PaethForm form);

    // Undoes Paeth on `bytes` bytes of `row` (a pixel is `step` bytes, 1 to
    // 4) with the row above, in the fastest form at hand. Both rows must have
    // 4 bytes of room after their end.
    static void UndoPaeth(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                          std::size_t step);
    // The same in a chosen form (which HasForm must allow).
    static void UndoPaeth(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                          std::size_t step, PaethForm form);
};

}  // namespace Orvo::Decoder

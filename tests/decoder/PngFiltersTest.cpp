// The Paeth filter undone in every form this processor runs (scalar, SSE2,
// SSE4.1 blends) against the filter's definition, on rows of each pixel
// size, of lengths around the vector widths, with values that make every
// tie of the predictor come up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "decoder/PngFilters.h"

namespace {

using Orvo::Decoder::PngFilters;

// The predictor as the format defines it.
int Predict(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return a;
    }
    if (pb <= pc) {
        return b;
    }
    return c;
}

TEST(PngFiltersTest, EveryPaethFormUndoesTheFilterAsDefined) {
    std::mt19937 random(11);
    for (const auto form : {PngFilters::PaethForm::Scalar, PngFilters::PaethForm::Sse2,
                            PngFilters::PaethForm::Blend}) {
        if (!PngFilters::HasForm(form)) {
            continue;
        }
        for (std::size_t step = 1; step <= 4; ++step) {
            for (const std::size_t pixels : {1, 2, 5, 6, 7, 16, 33, 257, 1000}) {
                // Few distinct values: ties between a, b and c are common;
                // 0 for a map: rows of long flat stretches, mostly zero
                // residuals, a few pixels that break them.
                for (const int spread : {3, 256, 0}) {
                    SCOPED_TRACE("form " + std::to_string(static_cast<int>(form)) + ", step " +
                                 std::to_string(step) + ", " + std::to_string(pixels) +
                                 " pixels, spread " + std::to_string(spread));
                    const std::size_t bytes = step * pixels;
                    std::vector<std::uint8_t> above(bytes + 4);
                    std::vector<std::uint8_t> filtered(bytes + 4);
                    for (std::size_t i = 0; i < bytes; ++i) {
                        if (spread == 0) {
                            // A new colour above every 20 pixels or so;
                            // a residual every 30 bytes or so.
                            above[i] = i >= step && random() % 20 != 0
                                           ? above[i - step]
                                           : static_cast<std::uint8_t>(random());
                            filtered[i] =
                                random() % 30 == 0 ? static_cast<std::uint8_t>(random()) : 0;
                            continue;
                        }
                        above[i] =
                            static_cast<std::uint8_t>(random() % spread * (255 / (spread - 1)));
                        filtered[i] = static_cast<std::uint8_t>(random() % spread);
                    }
                    std::vector<std::uint8_t> expected(bytes);
                    for (std::size_t i = 0; i < bytes; ++i) {
                        const int a = i >= step ? expected[i - step] : 0;
                        const int c = i >= step ? above[i - step] : 0;
                        expected[i] =
                            static_cast<std::uint8_t>(filtered[i] + Predict(a, above[i], c));
                    }
                    std::vector<std::uint8_t> row = filtered;
                    PngFilters::UndoPaeth(row.data(), above.data(), bytes, step, form);
                    row.resize(bytes);
                    EXPECT_EQ(row, expected);
                }
            }
        }
    }
}

}  // namespace

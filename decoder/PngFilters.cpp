// PngFilters: the Paeth filter undone, in three forms.
#include "decoder/PngFilters.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <smmintrin.h>
#endif

namespace Orvo::Decoder {

namespace {

// The Paeth predictor, without branches:
//
//   c b      p = a + b - c; the one of a, b, c nearest to p,
//   a x      ties to a, then b.
inline std::uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int bOrC = pb <= pc ? b : c;
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : bOrC);
}

void UnpaethScalar(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                   std::size_t step) {
    for (std::size_t i = 0; i < step && i < bytes; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
    }
    for (std::size_t i = step; i < bytes; ++i) {
        row[i] =
            static_cast<std::uint8_t>(row[i] + Paeth(row[i - step], above[i], above[i - step]));
    }
}

#if defined(__SSE2__)
// The 4 bytes at p widened to 16-bit lanes.
inline __m128i LoadPixelLanes(const std::uint8_t* p) {
    std::int32_t word = 0;
    std::memcpy(&word, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128());
}

// Paeth for pixels of 3 or 4 bytes: a whole pixel's channels at once in
// 16-bit lanes; the pixels themselves depend on each other, left to right.
// Reads 4 bytes at each pixel: the rows have room after their end.
template <std::size_t Step>
void UnpaethPixels(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = zero;
    __m128i c = zero;
    auto absolute = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    auto select = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    for (std::size_t i = 0; i < bytes; i += Step) {
        const __m128i b = LoadPixelLanes(above + i);
        const __m128i x = LoadPixelLanes(row + i);
        const __m128i fromB = _mm_sub_epi16(b, c);  // p - a
        const __m128i fromA = _mm_sub_epi16(a, c);  // p - b
        const __m128i pa = absolute(fromB);
        const __m128i pb = absolute(fromA);
        const __m128i pc = absolute(_mm_add_epi16(fromA, fromB));
        const __m128i nearestBc = _mm_min_epi16(pb, pc);
        const __m128i useA = _mm_cmpeq_epi16(pa, _mm_min_epi16(pa, nearestBc));
        const __m128i useB = _mm_cmpeq_epi16(pb, nearestBc);
        const __m128i predicted = select(useA, a, select(useB, b, c));
        a = _mm_and_si128(_mm_add_epi16(x, predicted), low);
        const std::int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
        std::memcpy(row + i, &word, Step);
        c = b;
    }
}
// The same with SSE4.1 (absolute values and blends in one instruction each),
// and a shortcut for the flat stretches of maps: where the row above repeats
// its pixel (b = c) the predictor is a whatever a is (p - a = b - c = 0), so
// a stretch of zero residuals under such a row repeats the pixel on its left:
//
//     above   c b b b b b          b = c all along
//     row     a 0 0 0 0 0    ->    a a a a a a
//
// Five pixels of 3 bytes (four of 4) are checked with one 16-byte compare
// and written with one shuffle. Elsewhere the pixels go one at a time, each
// stored as its own Step bytes so that the residuals after it stay whole.
// Chosen at run time.
template <std::size_t Step>
__attribute__((target("sse4.1"))) void UnpaethPixelsBlend(std::uint8_t* row,
                                                          const std::uint8_t* above,
                                                          std::size_t bytes) {
    constexpr std::size_t Span = Step == 3 ? 15 : 16;  // whole pixels in 16 bytes
    constexpr int SpanBits = Step == 3 ? 0x7FFF : 0xFFFF;
    const __m128i repeat = Step == 3
                               ? _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0)
                               : _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = zero;  // the pixel on the left, decoded, and the one above it
    __m128i c = zero;
    bool stale = false;  // a and c are to be loaded again after a flat stretch
    // After a stretch that is not flat, the next check comes a span later:
    // on maps of small zones checks would mostly fail.
    std::size_t check = Step;
    std::size_t i = 0;
    while (i < bytes) {
        if (i >= check && i + 16 <= bytes) {
            const __m128i residuals = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
            const __m128i left =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i - Step));
            const __m128i flat =
                _mm_and_si128(_mm_cmpeq_epi8(residuals, zero), _mm_cmpeq_epi8(b, left));
            if ((_mm_movemask_epi8(flat) & SpanBits) == SpanBits) {
                const std::uint8_t after = row[i + 15];  // the next pixel's, for 3 bytes
                const __m128i pixel =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - Step));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                                 _mm_shuffle_epi8(pixel, repeat));
                if constexpr (Step == 3) {
                    row[i + 15] = after;
                }
                i += Span;
                stale = true;
                continue;
            }
            check = i + Span;
        }
        if (stale) {
            a = LoadPixelLanes(row + i - Step);
            c = LoadPixelLanes(above + i - Step);
            stale = false;
        }
        const __m128i b = LoadPixelLanes(above + i);
        const __m128i x = LoadPixelLanes(row + i);
        const __m128i fromB = _mm_sub_epi16(b, c);  // p - a: off the chain
        const __m128i pa = _mm_abs_epi16(fromB);
        const __m128i fromA = _mm_sub_epi16(a, c);  // p - b
        const __m128i pb = _mm_abs_epi16(fromA);
        const __m128i pc = _mm_abs_epi16(_mm_add_epi16(fromA, fromB));
        const __m128i bOrC = _mm_blendv_epi8(b, c, _mm_cmpgt_epi16(pb, pc));
        const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
        const __m128i predicted = _mm_blendv_epi8(a, bOrC, notA);
        a = _mm_and_si128(_mm_add_epi16(x, predicted), low);
        const std::int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
        std::memcpy(row + i, &word, Step);
        c = b;
        i += Step;
    }
}

bool HasBlend() {
    static const bool has = __builtin_cpu_supports("sse4.1") != 0;
    return has;
}
#endif

}  // namespace

bool PngFilters::HasForm(PaethForm form) {
#if defined(__SSE2__)
    return form != PaethForm::Blend || HasBlend();
#else
    return form == PaethForm::Scalar;
#endif
}

void PngFilters::UndoPaeth(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                           std::size_t step) {
#if defined(__SSE2__)
    UndoPaeth(row, above, bytes, step, HasBlend() ? PaethForm::Blend : PaethForm::Sse2);
#else
    UndoPaeth(row, above, bytes, step, PaethForm::Scalar);
#endif
}

void PngFilters::UndoPaeth(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                           std::size_t step, PaethForm form) {
#if defined(__SSE2__)
    if (form == PaethForm::Blend && (step == 3 || step == 4)) {
        if (step == 4) {
            UnpaethPixelsBlend<4>(row, above, bytes);
        } else {
            UnpaethPixelsBlend<3>(row, above, bytes);
        }
        return;
    }
    if (form != PaethForm::Scalar && step == 4) {
        UnpaethPixels<4>(row, above, bytes);
        return;
    }
    if (form != PaethForm::Scalar && step == 3) {
        UnpaethPixels<3>(row, above, bytes);
        return;
    }
#else
    (void)form;
#endif
    UnpaethScalar(row, above, bytes, step);
}

}  // namespace Orvo::Decoder

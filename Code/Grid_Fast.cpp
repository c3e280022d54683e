// The grid's cells drawn a vector of pixels at a time: SSE2, which every
// x86-64 has, or AVX2 or AVX-512 where the processor offers them. Every step
// is integer arithmetic, so the bytes are those of the plain loop.
//
// Shading without the table: level l below 256 gives (l * x) >> 8; level
// 256 + k gives x + ((k * (255 - x)) >> 8). With m = 0xFF for the upper half
// and 0 for the lower, both are ((k * (x ^ m)) >> 8) + (x & m), where k is
// the level's low byte; the sum never passes 255.

#include "Grid_Cells.h"
#include "Vector_Support.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include <cstring>

namespace {

// Holds the cells' texture constants broadcast to every lane, built once per band call rather than
// once per span; width_shift sits in the low lane alone, because the shifts that take their count
// from a register read it from there.
struct Span_Setup {
    const Grid_Cells& cells;
    __m128i half_height, half_width, width_mask, height_mask, width_shift, level_mask;

    explicit Span_Setup(const Grid_Cells& c)
        : cells(c), half_height(_mm_set1_epi32(c.half_height)), half_width(_mm_set1_epi32(c.half_width)),
          width_mask(_mm_set1_epi32(c.width_mask)), height_mask(_mm_set1_epi32(c.height_mask)),
          width_shift(_mm_cvtsi32_si128(c.width_shift)), level_mask(_mm_set1_epi32(511)) {}
};

// Four shaded texels; level in 0 to 511 per lane.
__m128i Shade_Sse2(__m128i texels, __m128i level) {
    const __m128i zero = _mm_setzero_si128();
    // upper is all ones in a lane whose level is 256 or more (level >> 8 is 1, and 0 - 1 sets
    // every bit) and zero otherwise: the m of the formula above, for all four bytes.
    const __m128i upper = _mm_sub_epi32(zero, _mm_srli_epi32(level, 8));
    const __m128i k = _mm_and_si128(level, _mm_set1_epi32(255));
    // k goes into both 16-bit halves, so that unpacking the 32-bit lanes in pairs lines up four
    // copies of a pixel's k with that pixel's four widened bytes.
    const __m128i k_pairs = _mm_or_si128(k, _mm_slli_epi32(k, 16));
    const __m128i x = _mm_xor_si128(texels, upper);
    // A widened byte times k is at most 255 * 255, which fits in 16 bits, and the shift by 8
    // leaves 0 to 254; the alpha byte is shaded too but is overwritten below.
    const __m128i low = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi32(k_pairs, k_pairs)), 8);
    const __m128i high = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi32(k_pairs, k_pairs)), 8);
    // packus never saturates, since every word is below 256, and the byte add never carries: for
    // level 300 and byte 100, k is 44, 100 ^ 0xFF is 155, 44 * 155 >> 8 is 26, and 26 + 100 gives
    // 126, the same as x + ((k * (255 - x)) >> 8).
    const __m128i shaded = _mm_add_epi8(_mm_packus_epi16(low, high), _mm_and_si128(texels, upper));
    return _mm_or_si128(shaded, _mm_set1_epi32(int(0xFF000000u)));
}

// One span of a cell, four pixels at a time.
void Span_Sse2(const Span_Setup& s, uint32_t* line, Grid_Sample span, const Grid_Sample& step) {
    // Lane i starts i steps into the span, and every lane moves on four steps per group; the
    // 32-bit sums wrap as the plain loop's do.
    __m128i u = _mm_add_epi32(_mm_set1_epi32(int(span.u)),
                              _mm_setr_epi32(0, int(step.u), int(2 * step.u), int(3 * step.u)));
    __m128i v = _mm_add_epi32(_mm_set1_epi32(int(span.v)),
                              _mm_setr_epi32(0, int(step.v), int(2 * step.v), int(3 * step.v)));
    __m128i light = _mm_add_epi32(_mm_set1_epi32(int(span.light)),
                                  _mm_setr_epi32(0, int(step.light), int(2 * step.light), int(3 * step.light)));
    const __m128i u_step = _mm_set1_epi32(int(4 * step.u));
    const __m128i v_step = _mm_set1_epi32(int(4 * step.v));
    const __m128i light_step = _mm_set1_epi32(int(4 * step.light));
    // Grid_Cell_Size is 16 (asserted in the AVX-512 span), so four groups of four fill the span.
    for (int x = 0; x < Grid_Cell_Size; x += 4) {
        // The arithmetic shift keeps the sign of negative coordinates, as the plain loop's int32_t
        // shift does, and the masks wrap them into the texture; as in the plain loop, the column
        // adds half the height and the row half the width.
        const __m128i column = _mm_and_si128(_mm_add_epi32(_mm_srai_epi32(u, 16), s.half_height), s.width_mask);
        const __m128i row = _mm_and_si128(_mm_add_epi32(_mm_srai_epi32(v, 16), s.half_width), s.height_mask);
        alignas(16) uint32_t index[4];
        // SSE2 has no gather, so the indices are stored and each texel is copied on its own;
        // memcpy reads the four bytes whatever their alignment.
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi32(column, _mm_sll_epi32(row, s.width_shift)));
        uint32_t texel[4];
        for (int k = 0; k < 4; ++k)
            std::memcpy(&texel[k], s.cells.texels + 4 * size_t(index[k]), 4);
        const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texel));
        // Only the low 9 bits of the light's whole part count, so the level is 0 to 511, as with
        // the plain loop's & 511.
        const __m128i level = _mm_and_si128(_mm_srai_epi32(light, 16), s.level_mask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), Shade_Sse2(texels, level));
        u = _mm_add_epi32(u, u_step);
        v = _mm_add_epi32(v, v_step);
        light = _mm_add_epi32(light, light_step);
    }
}

// The AVX2 unpacks and pack each work inside a 128-bit half, and each pixel is widened and packed
// back within its own half, so every pixel keeps its place.
__attribute__((target("avx2"))) __m256i Shade_Avx2(__m256i texels, __m256i level) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i upper = _mm256_sub_epi32(zero, _mm256_srli_epi32(level, 8));
    const __m256i k = _mm256_and_si256(level, _mm256_set1_epi32(255));
    const __m256i k_pairs = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
    const __m256i x = _mm256_xor_si256(texels, upper);
    const __m256i low = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi32(k_pairs, k_pairs)), 8);
    const __m256i high = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi32(k_pairs, k_pairs)), 8);
    const __m256i shaded = _mm256_add_epi8(_mm256_packus_epi16(low, high), _mm256_and_si256(texels, upper));
    return _mm256_or_si256(shaded, _mm256_set1_epi32(int(0xFF000000u)));
}

// One span of a cell, eight pixels at a time, the texels gathered.
__attribute__((target("avx2"))) void Span_Avx2(const Span_Setup& s, uint32_t* line, Grid_Sample span,
                                               const Grid_Sample& step) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane i starts i steps into the span: the lane numbers 0 to 7 times the step, added to the
    // start.
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(int(span.u)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(step.u))));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(int(span.v)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(step.v))));
    __m256i light = _mm256_add_epi32(_mm256_set1_epi32(int(span.light)),
                                     _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(step.light))));
    const __m256i half_height = _mm256_broadcastsi128_si256(s.half_height);
    const __m256i half_width = _mm256_broadcastsi128_si256(s.half_width);
    const __m256i width_mask = _mm256_broadcastsi128_si256(s.width_mask);
    const __m256i height_mask = _mm256_broadcastsi128_si256(s.height_mask);
    const __m256i level_mask = _mm256_broadcastsi128_si256(s.level_mask);
    // The gather scales each index by 4, one four-byte texel; the masked indices are never
    // negative.
    const int* texels = reinterpret_cast<const int*>(s.cells.texels);
    for (int x = 0; x < Grid_Cell_Size; x += 8) {
        const __m256i column = _mm256_and_si256(_mm256_add_epi32(_mm256_srai_epi32(u, 16), half_height), width_mask);
        const __m256i row = _mm256_and_si256(_mm256_add_epi32(_mm256_srai_epi32(v, 16), half_width), height_mask);
        const __m256i index = _mm256_add_epi32(column, _mm256_sll_epi32(row, s.width_shift));
        const __m256i gathered = _mm256_i32gather_epi32(texels, index, 4);
        const __m256i level = _mm256_and_si256(_mm256_srai_epi32(light, 16), level_mask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x), Shade_Avx2(gathered, level));
        u = _mm256_add_epi32(u, _mm256_set1_epi32(int(8 * step.u)));
        v = _mm256_add_epi32(v, _mm256_set1_epi32(int(8 * step.v)));
        light = _mm256_add_epi32(light, _mm256_set1_epi32(int(8 * step.light)));
    }
}

// GCC 12's AVX-512 headers make their undefined vectors from themselves,
// which its own uninitialised-use warning then reports.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same shading on sixteen pixels, again worked within each 128-bit quarter.
__attribute__((target("avx512f,avx512bw"))) __m512i Shade_Avx512(__m512i texels, __m512i level) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i upper = _mm512_sub_epi32(zero, _mm512_srli_epi32(level, 8));
    const __m512i k = _mm512_and_si512(level, _mm512_set1_epi32(255));
    const __m512i k_pairs = _mm512_or_si512(k, _mm512_slli_epi32(k, 16));
    const __m512i x = _mm512_xor_si512(texels, upper);
    const __m512i low = _mm512_srli_epi16(
        _mm512_mullo_epi16(_mm512_unpacklo_epi8(x, zero), _mm512_unpacklo_epi32(k_pairs, k_pairs)), 8);
    const __m512i high = _mm512_srli_epi16(
        _mm512_mullo_epi16(_mm512_unpackhi_epi8(x, zero), _mm512_unpackhi_epi32(k_pairs, k_pairs)), 8);
    const __m512i shaded = _mm512_add_epi8(_mm512_packus_epi16(low, high), _mm512_and_si512(texels, upper));
    return _mm512_or_si512(shaded, _mm512_set1_epi32(int(0xFF000000u)));
}

// A whole span of a cell in one vector of sixteen pixels.
__attribute__((target("avx512f,avx512bw"))) void Span_Avx512(const Span_Setup& s, uint32_t* line, Grid_Sample span,
                                                             const Grid_Sample& step) {
    // Sixteen pixels fill one vector only while a cell is sixteen pixels wide, so any other size
    // stops the build.
    static_assert(Grid_Cell_Size == 16);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i u =
        _mm512_add_epi32(_mm512_set1_epi32(int(span.u)), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(int(step.u))));
    const __m512i v =
        _mm512_add_epi32(_mm512_set1_epi32(int(span.v)), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(int(step.v))));
    const __m512i light = _mm512_add_epi32(_mm512_set1_epi32(int(span.light)),
                                           _mm512_mullo_epi32(lanes, _mm512_set1_epi32(int(step.light))));
    const __m512i column = _mm512_and_si512(
        _mm512_add_epi32(_mm512_srai_epi32(u, 16), _mm512_broadcast_i32x4(s.half_height)),
        _mm512_broadcast_i32x4(s.width_mask));
    const __m512i row = _mm512_and_si512(
        _mm512_add_epi32(_mm512_srai_epi32(v, 16), _mm512_broadcast_i32x4(s.half_width)),
        _mm512_broadcast_i32x4(s.height_mask));
    const __m512i index = _mm512_add_epi32(column, _mm512_sll_epi32(row, s.width_shift));
    // The AVX-512 gather takes the index before the base, the reverse of the AVX2 one.
    const __m512i gathered = _mm512_i32gather_epi32(index, s.cells.texels, 4);
    const __m512i level = _mm512_and_si512(_mm512_srai_epi32(light, 16), _mm512_broadcast_i32x4(s.level_mask));
    _mm512_storeu_si512(line, Shade_Avx512(gathered, level));
}

#pragma GCC diagnostic pop

}

// Flattened, so that the walk, the lambda and the span become one loop with
// the setup's vectors held in registers; a call per span cost a fifth of the
// drawing.
__attribute__((flatten)) void Render_Cells_Sse2(const Grid_Cells& cells, int first, int last) {
    // The setup's broadcasts are made once for the whole band of cell rows, first to last.
    const Span_Setup setup(cells);
    Walk_Cells(cells, first, last, [&](uint32_t* line, Grid_Sample span, const Grid_Sample& step) {
        Span_Sse2(setup, line, span, step);
    });
}

// It carries the span's target, so that flattening can draw the AVX2 span into this one loop.
__attribute__((target("avx2"), flatten)) void Render_Cells_Avx2(const Grid_Cells& cells, int first, int last) {
    const Span_Setup setup(cells);
    Walk_Cells(cells, first, last, [&](uint32_t* line, Grid_Sample span, const Grid_Sample& step) {
        Span_Avx2(setup, line, span, step);
    });
}

__attribute__((target("avx512f,avx512bw"), flatten)) void Render_Cells_Avx512(const Grid_Cells& cells, int first,
                                                                         int last) {
    const Span_Setup setup(cells);
    Walk_Cells(cells, first, last, [&](uint32_t* line, Grid_Sample span, const Grid_Sample& step) {
        Span_Avx512(setup, line, span, step);
    });
}

// The choice is made again on every call, widest first: AVX-512 if Has_Avx512 reports it, then
// AVX2, then SSE2. Every step is integer, so all three write the same bytes as the plain loop.
void Render_Cells(const Grid_Cells& cells, int first, int last) {
    if (Has_Avx512())
        Render_Cells_Avx512(cells, first, last);
    else if (Has_Avx2())
        Render_Cells_Avx2(cells, first, last);
    else
        Render_Cells_Sse2(cells, first, last);
}

#else

// A processor without these vectors (the browser's WebAssembly) draws with
// the plain loop.
void Render_Cells(const Grid_Cells& cells, int first, int last) { Render_Cells_Reference(cells, first, last); }

#endif

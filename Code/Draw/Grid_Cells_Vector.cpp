// The grid's cells drawn a vector of pixels at a time. Every step is integer
// arithmetic, so the bytes are those of the plain loop.
//
// Shading without the table: level l below 256 gives (l * x) >> 8; level
// 256 + k gives x + ((k * (255 - x)) >> 8). With m = 0xFF for the upper half
// and 0 for the lower, both are ((k * (x ^ m)) >> 8) + (x & m), where k is
// the level's low byte; the sum never passes 255, so no channel carries into
// the next.

#include "Grid_Cells.h"
#include "Lanes.h"

#if defined(__SSE2__) && !defined(__clang__)
#include <immintrin.h>
#endif

namespace {

// The texels at the indices, one load a lane; the wider processors gather.
template <int N>
LANES_INLINE U32s<N> Gather_Texels(const uint8_t* texels, U32s<N> index) {
    U32s<N> gathered;
    for (int i = 0; i < N; ++i) {
        uint32_t texel;
        std::memcpy(&texel, texels + 4 * size_t(index[i]), 4);
        gathered[i] = texel;
    }
    return gathered;
}

// GCC inlines these into the kernel built for their processor; clang will
// not take a function built for a wider processor into the walk's lambda,
// so in its builds (the fuzzing) the lanes load one by one.
#if defined(__SSE2__) && !defined(__clang__)
template <>
__attribute__((target("avx2"))) inline U32s<8> Gather_Texels<8>(const uint8_t* texels,
                                                                                U32s<8> index) {
    return (U32s<8>)_mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), (__m256i)index, 4);
}

// GCC 12's AVX-512 headers make their undefined vectors from themselves,
// which its own uninitialised-use warning then reports.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <>
__attribute__((target("avx512f"))) inline U32s<16> Gather_Texels<16>(const uint8_t* texels,
                                                                                     U32s<16> index) {
    return (U32s<16>)_mm512_i32gather_epi32((__m512i)index, texels, 4);
}
#pragma GCC diagnostic pop
#endif

// Texels shaded at levels 0 to 511.
template <int N>
LANES_INLINE U32s<N> Shade_Lanes(U32s<N> texels, U32s<N> level) {
    const U32s<N> upper = 0u - (level >> 8);
    return (Weighted_Lanes<N>(texels ^ upper, level & 255u) + (texels & upper & 0x00FFFFFFu)) | 0xFF000000u;
}

struct Cells_Kernel {
    // Flattened into one loop with the cell's values held in registers; a
    // call per span cost a fifth of the drawing.
    template <int N>
    LANES_INLINE static void run(const Grid_Cells* cells, int first, int last) {
        const Grid_Cells& c = *cells;
        Walk_Cells(c, first, last, [&](uint32_t* line, Grid_Sample span, const Grid_Sample& step) {
            const U32s<N> lanes = Lane_Numbers<N>();
            U32s<N> u = span.u + lanes * step.u;
            U32s<N> v = span.v + lanes * step.v;
            U32s<N> light = span.light + lanes * step.light;
            for (int x = 0; x < Grid_Cell_Size; x += N) {
                const U32s<N> column = (U32s<N>((I32s<N>)u >> 16) + uint32_t(c.half_height)) & uint32_t(c.width_mask);
                const U32s<N> row = (U32s<N>((I32s<N>)v >> 16) + uint32_t(c.half_width)) & uint32_t(c.height_mask);
                const U32s<N> texels = Gather_Texels<N>(c.texels, column + (row << c.width_shift));
                Store_Lanes<N>(line + x, Shade_Lanes<N>(texels, U32s<N>((I32s<N>)light >> 16) & 511u));
                u += N * step.u;
                v += N * step.v;
                light += N * step.light;
            }
        });
    }
};

}

void Render_Cells_Vector(const Grid_Cells& cells, int first, int last, Vector_Path path) {
    Run_On_Vector_Path<Cells_Kernel>(path, &cells, first, last);
}

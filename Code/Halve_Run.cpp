#include "Halve_Run.h"

#include "Vector_Support.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

void Halve_Run_Reference(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i)
        pixels[i] = ((pixels[i] >> 1) | (pixels[i] & 0x80000000u)) & 0xFF7F7F7Fu;
}

#if defined(__SSE2__)

namespace {

// GCC 12's AVX-512 headers make their undefined vectors from themselves,
// which its own uninitialised-use warning then reports.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// An arithmetic shift keeps the top bit, which the mask then keeps only in
// alpha: the plain loop's steps in one.
__attribute__((target("avx512f"))) void Halve_Run_Avx512(uint32_t* pixels, size_t count) {
    const __m512i mask = _mm512_set1_epi32(int(0xFF7F7F7Fu));
    for (size_t i = 0; i < count; i += 16) {
        const __mmask16 inside = count - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - i)) - 1);
        const __m512i run = _mm512_maskz_loadu_epi32(inside, pixels + i);
        _mm512_mask_storeu_epi32(pixels + i, inside, _mm512_and_si512(_mm512_srai_epi32(run, 1), mask));
    }
}

#pragma GCC diagnostic pop

}

void Halve_Run(uint32_t* pixels, size_t count) {
    if (Has_Avx512())
        Halve_Run_Avx512(pixels, count);
    else
        Halve_Run_Reference(pixels, count);
}

#else

void Halve_Run(uint32_t* pixels, size_t count) { Halve_Run_Reference(pixels, count); }

#endif

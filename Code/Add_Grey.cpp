// Add_Saturate's own steps in every 32-bit lane, so the bytes cannot differ
// from the plain loop's. The compiler already runs that loop four pixels at
// a time, so only the wider vectors gain on it.

#include "Add_Grey.h"

#include "Colour.h"
#include "Vector_Support.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

void Add_Grey_Reference(uint32_t* pixels, const uint8_t* grey, size_t count) {
    for (size_t i = 0; i < count; ++i)
        pixels[i] = Add_Saturate(pixels[i], uint32_t(grey[i]) * 0x010101u);
}

#if defined(__SSE2__)

__attribute__((target("avx2"))) void Add_Grey_Avx2(uint32_t* pixels, const uint8_t* grey, size_t count) {
    const __m256i kept = _mm256_set1_epi32(0x00FEFEFF);
    const __m256i carry_bits = _mm256_set1_epi32(0x01010100);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i g = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(grey + i)));
        const __m256i colour = _mm256_or_si256(g, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(g, 16)));
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i sum =
            _mm256_add_epi32(_mm256_and_si256(_mm256_loadu_si256(at), kept), _mm256_and_si256(colour, kept));
        const __m256i carries = _mm256_and_si256(sum, carry_bits);
        const __m256i fill = _mm256_sub_epi32(carries, _mm256_srli_epi32(carries, 8));
        _mm256_storeu_si256(at, _mm256_or_si256(_mm256_or_si256(sum, fill), alpha));
    }
    Add_Grey_Reference(pixels + i, grey + i, count - i);
}

// GCC 12's AVX-512 headers make their undefined vectors from themselves,
// which its own uninitialised-use warning then reports.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

__attribute__((target("avx512f,avx512bw"))) void Add_Grey_Avx512(uint32_t* pixels, const uint8_t* grey,
                                                                 size_t count) {
    const __m512i kept = _mm512_set1_epi32(0x00FEFEFF);
    const __m512i carry_bits = _mm512_set1_epi32(0x01010100);
    const __m512i alpha = _mm512_set1_epi32(int(0xFF000000u));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i g = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + i)));
        const __m512i colour = _mm512_or_si512(g, _mm512_or_si512(_mm512_slli_epi32(g, 8), _mm512_slli_epi32(g, 16)));
        const __m512i sum =
            _mm512_add_epi32(_mm512_and_si512(_mm512_loadu_si512(pixels + i), kept), _mm512_and_si512(colour, kept));
        const __m512i carries = _mm512_and_si512(sum, carry_bits);
        const __m512i fill = _mm512_sub_epi32(carries, _mm512_srli_epi32(carries, 8));
        _mm512_storeu_si512(pixels + i, _mm512_or_si512(_mm512_or_si512(sum, fill), alpha));
    }
    Add_Grey_Reference(pixels + i, grey + i, count - i);
}

#pragma GCC diagnostic pop

void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count) {
    if (Has_Avx512())
        Add_Grey_Avx512(pixels, grey, count);
    else if (Has_Avx2())
        Add_Grey_Avx2(pixels, grey, count);
    else
        Add_Grey_Reference(pixels, grey, count);
}

#else

// A processor without these vectors (the browser's WebAssembly) adds with
// the plain loop.
void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count) { Add_Grey_Reference(pixels, grey, count); }

#endif

#include "Add_Grey.h"

#include "Colour.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

void Add_Grey_Reference(uint32_t* pixels, const uint8_t* grey, size_t count) {
    for (size_t i = 0; i < count; ++i)
        pixels[i] = Add_Saturate(pixels[i], uint32_t(grey[i]) * 0x010101u);
}

#if defined(__SSE2__)

// Add_Saturate's own steps in each 32-bit lane, so the bytes cannot differ.
void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i kept = _mm_set1_epi32(0x00FEFEFF);
    const __m128i carry_bits = _mm_set1_epi32(0x01010100);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        int four;
        __builtin_memcpy(&four, grey + i, 4);
        const __m128i g = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        const __m128i colour = _mm_or_si128(g, _mm_or_si128(_mm_slli_epi32(g, 8), _mm_slli_epi32(g, 16)));
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i sum = _mm_add_epi32(_mm_and_si128(_mm_loadu_si128(at), kept), _mm_and_si128(colour, kept));
        const __m128i carries = _mm_and_si128(sum, carry_bits);
        const __m128i fill = _mm_sub_epi32(carries, _mm_srli_epi32(carries, 8));
        _mm_storeu_si128(at, _mm_or_si128(_mm_or_si128(sum, fill), alpha));
    }
    Add_Grey_Reference(pixels + i, grey + i, count - i);
}

#else

void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count) { Add_Grey_Reference(pixels, grey, count); }

#endif

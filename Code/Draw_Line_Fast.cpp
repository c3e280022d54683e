// A line's pixel pairs four steps at a time in SSE2, which every x86-64 has;
// a steep line's, which lie side by side, two steps a vector, whole.
// Each weighted channel (w * c) >> 8 is what the product table holds; with w
// in both halves of a 32-bit lane and blue and red in the halves of the
// colour, one 16-bit multiply gives blue and red, another green.

#include "Colour.h"
#include "Line_Run.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <utility>

namespace {

struct Weighting {
    __m128i blue_red, green;

    explicit Weighting(uint32_t colour)
        : blue_red(_mm_set1_epi32(int(colour & 0x00FF00FF))), green(_mm_set1_epi32(int((colour >> 8) & 0xFF))) {}

    // Weights 0 to 255 in the low halves of the lanes.
    __m128i contribution(__m128i w) const {
        const __m128i both = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        const __m128i blue_red_part = _mm_srli_epi16(_mm_mullo_epi16(both, blue_red), 8);
        const __m128i green_part = _mm_and_si128(_mm_mullo_epi16(both, green), _mm_set1_epi32(0xFF00));
        return _mm_or_si128(_mm_or_si128(blue_red_part, green_part), _mm_set1_epi32(int(0xFF000000u)));
    }
};

// Add_Saturate on four lanes.
__m128i Add_Saturate_4(__m128i a, __m128i b) {
    const __m128i kept = _mm_set1_epi32(0x00FEFEFF);
    const __m128i sum = _mm_add_epi32(_mm_and_si128(a, kept), _mm_and_si128(b, kept));
    const __m128i carries = _mm_and_si128(sum, _mm_set1_epi32(0x01010100));
    const __m128i filled = _mm_sub_epi32(carries, _mm_srli_epi32(carries, 8));
    return _mm_or_si128(_mm_or_si128(sum, filled), _mm_set1_epi32(int(0xFF000000u)));
}

__m128i Load_4(uint32_t* const at[4]) {
    return _mm_setr_epi32(int(*at[0]), int(*at[1]), int(*at[2]), int(*at[3]));
}

void Store_4(uint32_t* const at[4], __m128i values) {
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), values);
    for (int k = 0; k < 4; ++k)
        *at[k] = lanes[k];
}

// One step's pair: the pixel and the one a minor step further on.
void Add_Step(const Weighting& weighting, uint32_t* pixel, ptrdiff_t minor, int f) {
    alignas(16) uint32_t added[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(added),
                    Add_Saturate_4(weighting.contribution(_mm_setr_epi32(255 - f, f, 0, 0)),
                                   _mm_setr_epi32(int(pixel[0]), int(pixel[minor]), 0, 0)));
    pixel[0] = added[0];
    pixel[minor] = added[1];
}

// A steep line's pairs lie side by side in a row: two steps a vector, each
// pair loaded and stored whole.
void Add_Side_By_Side(const Line_Run& run) {
    const Weighting weighting(run.colour);
    uint32_t position = uint32_t(run.position);
    auto pair = [&](int k) {
        const int f = (int32_t(position) >> 8) & 0xFF;
        uint32_t* pixel = run.pixels + (run.start + k) * run.major + (int32_t(position) >> 16);
        position += uint32_t(run.step);
        return std::make_pair(pixel, f);
    };
    int k = 0;
    for (; k + 2 <= run.count; k += 2) {
        const auto [first, f0] = pair(k);
        const auto [second, f1] = pair(k + 1);
        const __m128i pixels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)));
        const __m128i added =
            Add_Saturate_4(weighting.contribution(_mm_setr_epi32(255 - f0, f0, 255 - f1, f1)), pixels);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(first), added);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(second), _mm_unpackhi_epi64(added, added));
    }
    if (k < run.count) {
        const auto [last, f] = pair(k);
        Add_Step(weighting, last, 1, f);
    }
}

}

void Add_Line_Run(const Line_Run& run) {
    if (run.minor == 1) {
        Add_Side_By_Side(run);
        return;
    }
    const Weighting weighting(run.colour);
    const __m128i full = _mm_set1_epi32(255);
    const __m128i fraction = _mm_set1_epi32(0xFF);
    __m128i b = _mm_add_epi32(_mm_set1_epi32(run.position),
                              _mm_setr_epi32(0, run.step, int32_t(2u * uint32_t(run.step)),
                                             int32_t(3u * uint32_t(run.step))));
    const __m128i b_step = _mm_set1_epi32(int32_t(4u * uint32_t(run.step)));
    uint32_t position = uint32_t(run.position);
    int k = 0;
    for (; k + 4 <= run.count; k += 4, b = _mm_add_epi32(b, b_step)) {
        uint32_t* near[4];
        uint32_t* far[4];
        for (int lane = 0; lane < 4; ++lane, position += uint32_t(run.step)) {
            near[lane] = run.pixels + (run.start + k + lane) * run.major + (int32_t(position) >> 16) * run.minor;
            far[lane] = near[lane] + run.minor;
        }
        const __m128i f = _mm_and_si128(_mm_srli_epi32(b, 8), fraction);
        Store_4(near, Add_Saturate_4(weighting.contribution(_mm_sub_epi32(full, f)), Load_4(near)));
        Store_4(far, Add_Saturate_4(weighting.contribution(f), Load_4(far)));
    }
    // The last few steps, one lane used.
    for (; k < run.count; ++k, position += uint32_t(run.step))
        Add_Step(weighting, run.pixels + (run.start + k) * run.major + (int32_t(position) >> 16) * run.minor,
                 run.minor, (int32_t(position) >> 8) & 0xFF);
}

#else

// A processor without SSE2 (the browser's WebAssembly) steps one pair at a time.
void Add_Line_Run(const Line_Run& run) { Add_Line_Run_Reference(run); }

#endif

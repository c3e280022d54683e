// The C library's atan2f here is the classic one: atanf of |y / x| after a
// reduction to one of five ranges, a fixed polynomial, and fixed-up results
// for zeros, infinities and NaNs. Every step is single-precision arithmetic
// that IEEE rounding makes exact, so the same steps in vector lanes give the
// same bits; fused multiply-adds, which would round once less, are kept out
// by -ffp-contract=off.

#include "Atan2_Each.h"

#include "Vector_Path.h"

#include <cmath>
#include <cstdint>
#include <cstring>

void Atan2_Each_Reference(const float* y, const float* x, float* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = std::atan2(y[i], x[i]);
}

#if defined(__SSE2__)

namespace {

typedef float Floats __attribute__((vector_size(64)));
typedef int32_t Ints __attribute__((vector_size(64)));

#define LANES __attribute__((target("avx512f"), always_inline)) inline

// atan of the range ends 0.5, 1, 1.5 and infinity, each as a float and the
// float that follows on from it.
constexpr float Atan_High[4] = {4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f, 1.5707962513e+00f};
constexpr float Atan_Low[4] = {5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f, 7.5497894159e-08f};
// The series' coefficients, odd and even terms taken apart.
constexpr float Series[11] = {3.3333334327e-01f,  -2.0000000298e-01f, 1.4285714924e-01f, -1.1111110449e-01f,
                              9.0908870101e-02f,  -7.6918758452e-02f, 6.6610731184e-02f, -5.8335702866e-02f,
                              4.9768779427e-02f,  -3.6531571299e-02f, 1.6285819933e-02f};
constexpr float Tiny = 1.0e-30f;
constexpr float Pi_4 = 7.8539818525e-01f;
constexpr float Pi_2 = 1.5707963705e+00f;
constexpr float Pi = 3.1415927410e+00f;
constexpr float Pi_Low = -8.7422776573e-08f;

LANES Floats Bits_To_Floats(Ints bits) { return __builtin_bit_cast(Floats, bits); }
LANES Ints Floats_To_Bits(Floats values) { return __builtin_bit_cast(Ints, values); }
LANES Floats Same(float value) { return Floats{} + value; }

// atan(a) for a >= 0, not a NaN.
LANES Floats Atan_Of_Positive(Floats a) {
    const Ints bits = Floats_To_Bits(a);
    // -1 below 0.4375; 0 to 3 in the four ranges above it.
    const Ints range = bits < 0x3ee00000 ? Ints{} - 1
                       : bits < 0x3f300000 ? Ints{}
                       : bits < 0x3f980000 ? Ints{} + 1
                       : bits < 0x401c0000 ? Ints{} + 2
                                           : Ints{} + 3;
    const Floats numerator = range == 0   ? (2.0f * a - 1.0f)
                             : range == 1 ? (a - 1.0f)
                             : range == 2 ? (a - 1.5f)
                                          : Same(-1.0f);
    const Floats denominator = range == 0   ? (2.0f + a)
                               : range == 1 ? (a + 1.0f)
                               : range == 2 ? (1.0f + 1.5f * a)
                                            : a;
    const Floats x = range < 0 ? a : numerator / denominator;
    const Floats z = x * x;
    const Floats w = z * z;
    const Floats s1 =
        z * (Series[0] + w * (Series[2] + w * (Series[4] + w * (Series[6] + w * (Series[8] + w * Series[10])))));
    const Floats s2 = w * (Series[1] + w * (Series[3] + w * (Series[5] + w * (Series[7] + w * Series[9]))));
    const Floats high = range == 0 ? Same(Atan_High[0])
                        : range == 1 ? Same(Atan_High[1])
                        : range == 2 ? Same(Atan_High[2])
                                     : Same(Atan_High[3]);
    const Floats low = range == 0 ? Same(Atan_Low[0])
                       : range == 1 ? Same(Atan_Low[1])
                       : range == 2 ? Same(Atan_Low[2])
                                    : Same(Atan_Low[3]);
    Floats result = range < 0 ? x - x * (s1 + s2) : high - ((x * (s1 + s2) - low) - x);
    result = bits < 0x31000000 ? a : result;
    return bits >= 0x4c000000 ? Same(Atan_High[3] + Atan_Low[3]) : result;
}

LANES Floats Atan2_Lanes(Floats y, Floats x) {
    const Ints x_bits = Floats_To_Bits(x), y_bits = Floats_To_Bits(y);
    const Ints x_size = x_bits & 0x7fffffff, y_size = y_bits & 0x7fffffff;
    const Ints x_sign = x_bits & int32_t(0x80000000u), y_sign = y_bits & int32_t(0x80000000u);
    const Ints quadrant = ((y_bits >> 31) & 1) | ((x_bits >> 30) & 2);

    // Any other pair: atan of |y / x|, unless the exponents are far apart.
    const Ints apart = (y_size - x_size) >> 23;
    Floats z = Atan_Of_Positive(Bits_To_Floats(Floats_To_Bits(y / x) & 0x7fffffff));
    z = (x_sign != 0 && apart < -60) ? Floats{} : z;
    z = apart > 60 ? Same(Pi_2 + 0.5f * Pi_Low) : z;
    Floats result = quadrant == 0   ? z
                    : quadrant == 1 ? Bits_To_Floats(Floats_To_Bits(z) ^ int32_t(0x80000000u))
                    : quadrant == 2 ? Pi - (z - Pi_Low)
                                    : (z - Pi_Low) - Pi;
    // The cases taken first are set last, so that they win.
    const Floats up_or_down = y_sign != 0 ? Same(-Pi_2 - Tiny) : Same(Pi_2 + Tiny);
    result = y_size == 0x7f800000 ? up_or_down : result;
    // Floats{} - 0.0f would be +0: the sign bit is set by hand.
    const Floats x_infinite_y_finite = quadrant == 0   ? Floats{}
                                       : quadrant == 1 ? Bits_To_Floats(Ints{} | int32_t(0x80000000u))
                                       : quadrant == 2 ? Same(Pi + Tiny)
                                                       : Same(-Pi - Tiny);
    const Floats both_infinite = quadrant == 0   ? Same(Pi_4 + Tiny)
                                 : quadrant == 1 ? Same(-Pi_4 - Tiny)
                                 : quadrant == 2 ? Same(3.0f * Pi_4 + Tiny)
                                                 : Same(-3.0f * Pi_4 - Tiny);
    result = x_size == 0x7f800000 ? (y_size == 0x7f800000 ? both_infinite : x_infinite_y_finite) : result;
    result = x_size == 0 ? up_or_down : result;
    const Floats on_the_axis = quadrant == 0 || quadrant == 1 ? y : quadrant == 2 ? Same(Pi + Tiny) : Same(-Pi - Tiny);
    result = y_size == 0 ? on_the_axis : result;
    // x = 1 is atanf(y) itself, odd in y.
    const Floats of_y = Bits_To_Floats(Floats_To_Bits(Atan_Of_Positive(Bits_To_Floats(y_size))) | y_sign);
    result = x_bits == 0x3f800000 ? of_y : result;
    // A NaN gives the library's x + y: x's NaN made quiet where x is one, else
    // y's, as the processor adds; written out, so that no compiler's choice
    // of operand order can change which.
    const Ints nan_bits = (x_size > 0x7f800000 ? x_bits : y_bits) | 0x00400000;
    return (x_size > 0x7f800000 || y_size > 0x7f800000) ? Bits_To_Floats(nan_bits) : result;
}

#undef LANES

__attribute__((target("avx512f"))) void Atan2_Each_Avx512(const float* y, const float* x, float* out,
                                                          size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        Floats ys, xs;
        std::memcpy(&ys, y + i, sizeof ys);
        std::memcpy(&xs, x + i, sizeof xs);
        const Floats angles = Atan2_Lanes(ys, xs);
        std::memcpy(out + i, &angles, sizeof angles);
    }
    Atan2_Each_Reference(y + i, x + i, out + i, count - i);
}

}

void Atan2_Each(const float* y, const float* x, float* out, size_t count) {
    if (Chosen_Vector_Path() == Vector_Path::Avx512)
        Atan2_Each_Avx512(y, x, out, count);
    else
        Atan2_Each_Reference(y, x, out, count);
}

#else

void Atan2_Each(const float* y, const float* x, float* out, size_t count) { Atan2_Each_Reference(y, x, out, count); }

#endif

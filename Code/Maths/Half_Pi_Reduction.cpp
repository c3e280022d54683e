// x * 2/pi is worked out in integers, over only the bits of 2/pi that matter:
// those worth 4 or more times x's significand add whole turns and are passed
// over, and 256 bits from there leave the fraction exact to 2^-201. Even the
// double nearest a multiple of pi/2 comes no closer than about 2^-61, so
// plenty of the fraction's bits are its own whatever the size of x.

#include "Half_Pi_Reduction.h"

#include "Constants.h"
#include "Power_Of_Two.h"

#include <bit>
#include <cstdint>

namespace Show_Maths {

namespace {

// Printed by Tools/Maths_Constants (MPFR): word i holds bits 64i + 1 to
// 64i + 64 after the binary point of 2/pi, the first in its top bit.
constexpr uint64_t Two_Over_Pi_Bits[22] = {
    0xa2f9836e4e441529ULL, 0xfc2757d1f534ddc0ULL, 0xdb6295993c439041ULL, 0xfe5163abdebbc561ULL,
    0xb7246e3a424dd2e0ULL, 0x06492eea09d1921cULL, 0xfe1deb1cb129a73eULL, 0xe88235f52ebb4484ULL,
    0xe99c7026b45f7e41ULL, 0x3991d639835339f4ULL, 0x9c845f8bbdf9283bULL, 0x1ff897ffde05980fULL,
    0xef2f118b5a0a6d1fULL, 0x6d367ecf27cb09b7ULL, 0x4f463f669e5fea2dULL, 0x7527bac7ebe5f17bULL,
    0x3d0739f78a5292eaULL, 0x6bfb5fb11f8d5d08ULL, 0x56033046fc7b6babULL, 0xf0cfbc209af4361dULL,
    0xa9e391615ee61b08ULL, 0x6599855f14a06840ULL,
};

// The 64 bits of 2/pi from bit `first` on (bit i worth 2^-i), the first in
// the top bit; bits at 0 and before are those of its zero whole part.
uint64_t Two_Over_Pi_At(int first) {
    if (first <= 0)
        return first > -63 ? Two_Over_Pi_Bits[0] >> (1 - first) : 0;
    const int word = (first - 1) / 64;
    const int shift = (first - 1) % 64;
    if (shift == 0)
        return Two_Over_Pi_Bits[word];
    return (Two_Over_Pi_Bits[word] << shift) | (Two_Over_Pi_Bits[word + 1] >> (64 - shift));
}

} // namespace

Reduced Reduce_Half_Pi(double x) {
    if (!(std::fabs(x) > 0x1.921fb54442d18p-1))
        return {0, x};
    const uint64_t bits = __builtin_bit_cast(uint64_t, x);
    const uint64_t significand = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    // x = significand * 2^exponent; from 2/pi's bit exponent - 1 on, the
    // product is worth less than 4 turns of pi/2 per bit.
    const int exponent = int((bits >> 52) & 0x7ff) - 1075;
    const int first = exponent - 1;

    // significand * 256 bits of 2/pi, in 64-bit limbs, least significant
    // first; the binary point falls between limb bits 253 and 254.
    uint64_t limbs[5] = {};
    unsigned __int128 carry = 0;
    for (int i = 3; i >= 0; --i) {
        carry += (unsigned __int128)significand * Two_Over_Pi_At(first + 64 * i);
        limbs[3 - i] = uint64_t(carry);
        carry >>= 64;
    }
    limbs[4] = uint64_t(carry);

    int quadrant = int(limbs[3] >> 62);
    limbs[3] &= (uint64_t(1) << 62) - 1;
    // Past half a quadrant, r is taken from the next one down, negative.
    const bool negative = (limbs[3] >> 61) != 0;
    if (negative) {
        ++quadrant;
        uint64_t borrow = 1;
        for (int i = 0; i < 4; ++i) {
            limbs[i] = ~limbs[i] + borrow;
            borrow = borrow && limbs[i] == 0;
        }
        limbs[3] &= (uint64_t(1) << 62) - 1;
    }

    // The fraction's leading 128 bits, and where they stand.
    int skipped = 0;
    while (limbs[3] == 0 && skipped < 192) {
        limbs[3] = limbs[2];
        limbs[2] = limbs[1];
        limbs[1] = limbs[0];
        limbs[0] = 0;
        skipped += 64;
    }
    const int shift = std::countl_zero(limbs[3]);
    unsigned __int128 top = ((unsigned __int128)limbs[3] << 64) | limbs[2];
    if (shift != 0)
        top = (top << shift) | (limbs[1] >> (64 - shift));
    // top * 2^(-254 + 128 - skipped - shift) is the fraction.
    const int scale = -126 - skipped - shift;
    const double high = double(uint64_t(top >> 75)) * Power_Of_Two(scale + 75);
    const double low = double(uint64_t(top >> 22) & ((uint64_t(1) << 53) - 1)) * Power_Of_Two(scale + 22);
    Double_Double r = Double_Double_Detail::Quick_Sum(high, low) * Half_Pi;
    if (negative)
        r = -r;
    if (x < 0.0)
        return {(4 - quadrant) & 3, -r};
    return {quadrant & 3, r};
}

// A float's significand has 24 bits, so 128 bits of 2/pi from where they stop
// adding whole turns leave the fraction within 2^-102 of a quadrant, and no
// float comes nearer a multiple of pi/2 than 2^-29.8 of a quadrant (at
// 0x1.f37c8ap+95, found by running every float through this).
Quickly_Reduced Reduce_Float_Half_Pi(float x) {
    const uint32_t bits = __builtin_bit_cast(uint32_t, x);
    const uint64_t significand = (bits & ((1u << 23) - 1)) | (1u << 23);
    // |x| = significand * 2^exponent: from 2/pi's bit exponent - 1 on, the
    // product is worth less than 4 turns of pi/2 per bit, and its binary
    // point falls between bits 125 and 126 (only the low 64 bits of the high
    // word's product stay within 128).
    const int exponent = int((bits >> 23) & 0xff) - 150;
    const unsigned __int128 product = ((unsigned __int128)(significand * Two_Over_Pi_At(exponent - 1)) << 64) +
                                      (unsigned __int128)significand * Two_Over_Pi_At(exponent + 63);
    // Past half a quadrant, r is taken from the next one down, negative.
    const int quadrant = int((product >> 126) + ((product >> 125) & 1));
    const __int128 fraction = __int128(product << 2) >> 2;
    const double r = double(fraction) * (Half_Pi.hi * 0x1p-126);
    if (x < 0.0f)
        return {(4 - quadrant) & 3, -r};
    return {quadrant & 3, r};
}

// The multiple of pi/2 taken away in three parts: whole numbers of up to 20
// bits times the first two are exact, and so is x less the first product,
// both being near each other; pi/2 less the three parts is below 2^-120.
Quickly_Reduced Quickly_Reduce_Half_Pi(double x) {
    constexpr double Round = 0x1.8p52; // adding and taking away rounds to a whole number
    const double k = (x * 0x1.45f306dc9c883p-1 + Round) - Round; // x times the double nearest 2/pi
    const double r = ((x - k * Half_Pi_Parts[0]) - k * Half_Pi_Parts[1]) - k * Half_Pi_Parts[2];
    return {int(int64_t(k) & 3), r};
}

} // namespace Show_Maths

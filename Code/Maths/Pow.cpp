// |x|^y = 2^(y log2 |x|). With |x| = 2^e m, m in [sqrt(1/2), sqrt(2)), the
// logarithm is e + log2 m, and y e is exact in a double (24 bits times 9).
// Of y log2 |x| = n + f, the whole n scales the result exactly.
// The quick double takes log2 m = log2(m r) + log2(1/r) with r from a table
// of the 128ths of m, m r = 1 + z exact and |z| < 0.0067, where seven terms
// of log(1 + z) leave 2^-60; and 2^f = 2^(k/64) 2^g with |g| <= 1/128, where
// six terms of e^(g log 2) leave 2^-65. Its error grows with y, since y
// multiplies log2 m's, and stays below (1 + |y|) 2^-50 of the result.
// The careful Double_Double takes log2 m = 2 atanh u / log 2 with
// u = (m - 1)/(m + 1), |u| <= 0.172, in 21 terms, and 2^f = e^(f log 2),
// |f log 2| <= 0.35, in 23, each below 2^-110.

#include "Show_Maths.h"

#include "Constants.h"
#include "Float_Rounding.h"
#include "Power_Of_Two.h"
#include "Series.h"

#include <cstdint>
#include <limits>

namespace Show_Maths {

namespace {

constexpr int Quick_Log_Terms = 7;
constexpr int Careful_Log_Terms = 21;
constexpr int Quick_Exp_Terms = 6;
constexpr int Careful_Exp_Terms = 23;

// Printed by Tools/Maths_Constants (MPFR): for the significands from i/128
// to (i + 1)/128, i from 90 on, r = 256/(2i + 1) to 9 bits and log2(1/r),
// the nearest double.
struct Log_Step {
    double reciprocal;
    double log2;
};
constexpr int Log_Steps_Per_Unit = 128;
constexpr int First_Log_Step = 90;
constexpr Log_Step Log_Steps[92] = {
    {0x1.6ap+0, -0x1.ffd799a83ff9bp-2}, {0x1.66p+0, -0x1.ef6d67328e22p-2},
    {0x1.62p+0, -0x1.ded3fd442364cp-2}, {0x1.5ep+0, -0x1.ce0a4923a587dp-2},
    {0x1.5bp+0, -0x1.c152a6c24cae6p-2}, {0x1.57p+0, -0x1.b031befe06434p-2},
    {0x1.54p+0, -0x1.a33760a7f6051p-2}, {0x1.5p+0, -0x1.91bba891f1709p-2},
    {0x1.4dp+0, -0x1.847bc33d8618ep-2}, {0x1.49p+0, -0x1.72a1637cbc183p-2},
    {0x1.46p+0, -0x1.6518fe4677ba7p-2}, {0x1.43p+0, -0x1.577091b3378cbp-2},
    {0x1.4p+0, -0x1.49a784bcd1b8bp-2}, {0x1.3dp+0, -0x1.3bbd3a0a1dcfbp-2},
    {0x1.3ap+0, -0x1.2db10fc4d9aafp-2}, {0x1.37p+0, -0x1.1f825f6d88e13p-2},
    {0x1.34p+0, -0x1.11307dad30b76p-2}, {0x1.31p+0, -0x1.02baba24d0664p-2},
    {0x1.2ep+0, -0x1.e840be74e6a4dp-3}, {0x1.2bp+0, -0x1.cac163c770dc9p-3},
    {0x1.29p+0, -0x1.b6ecf175f95e9p-3}, {0x1.26p+0, -0x1.98edd077e70dfp-3},
    {0x1.23p+0, -0x1.7a9fec7d05ddfp-3}, {0x1.21p+0, -0x1.663f6fac91316p-3},
    {0x1.1ep+0, -0x1.476a9f983f74dp-3}, {0x1.1cp+0, -0x1.32ae9e278ae1ap-3},
    {0x1.19p+0, -0x1.134e1b489062ep-3}, {0x1.17p+0, -0x1.fc66a0f0b00a5p-4},
    {0x1.15p+0, -0x1.d1e34e35b82dap-4}, {0x1.12p+0, -0x1.918a16e46335bp-4},
    {0x1.1p+0, -0x1.663f6fac91316p-4}, {0x1.0ep+0, -0x1.3aa2fdd27f1c3p-4},
    {0x1.0bp+0, -0x1.f1389833253ap-5}, {0x1.09p+0, -0x1.985bfc3495194p-5},
    {0x1.07p+0, -0x1.3ed3094685a26p-5}, {0x1.05p+0, -0x1.c9363ba850f86p-6},
    {0x1.03p+0, -0x1.1363117a97b0cp-6}, {0x1.01p+0, -0x1.709c46d7aac77p-8},
    {0x1.fep-1, 0x1.720d9c06a835fp-8}, {0x1.fap-1, 0x1.16a21e20a0a45p-6},
    {0x1.f6p-1, 0x1.d23afc49139f9p-6}, {0x1.f2p-1, 0x1.47aa07357704fp-5},
    {0x1.efp-1, 0x1.8f135b8107912p-5}, {0x1.ebp-1, 0x1.eef792508b69dp-5},
    {0x1.e7p-1, 0x1.27d24bae824dbp-4}, {0x1.e4p-1, 0x1.4c560fe68af88p-4},
    {0x1.ep-1, 0x1.7d60496cfbb4cp-4}, {0x1.ddp-1, 0x1.a26ccd9981853p-4},
    {0x1.d9p-1, 0x1.d4300a2524d41p-4}, {0x1.d6p-1, 0x1.f9c95dc1d1165p-4},
    {0x1.d2p-1, 0x1.162593186da7p-3}, {0x1.cfp-1, 0x1.293ac3dc1a668p-3},
    {0x1.ccp-1, 0x1.3c6fb650cde51p-3}, {0x1.c9p-1, 0x1.4fc4d4d9bb313p-3},
    {0x1.c6p-1, 0x1.633a8bf437ce1p-3}, {0x1.c2p-1, 0x1.7d60496cfbb4cp-3},
    {0x1.bfp-1, 0x1.9123c1528c6cep-3}, {0x1.bcp-1, 0x1.a5094b54d2828p-3},
    {0x1.b9p-1, 0x1.b9115db83a3ddp-3}, {0x1.b6p-1, 0x1.cd3c712d31109p-3},
    {0x1.b3p-1, 0x1.e18b00e13123dp-3}, {0x1.b1p-1, 0x1.ef28aacd72231p-3},
    {0x1.aep-1, 0x1.01d9bbcfa61d4p-2}, {0x1.abp-1, 0x1.0c318aedff3cp-2},
    {0x1.a8p-1, 0x1.169c05363f158p-2}, {0x1.a5p-1, 0x1.21196e87473d1p-2},
    {0x1.a3p-1, 0x1.28225bb5e64a4p-2}, {0x1.ap-1, 0x1.32bfee370ee68p-2},
    {0x1.9dp-1, 0x1.3d712bf9c9defp-2}, {0x1.9bp-1, 0x1.449d115ef7d87p-2},
    {0x1.98p-1, 0x1.4f6fbb2cec598p-2}, {0x1.96p-1, 0x1.56b22e6b578e5p-2},
    {0x1.93p-1, 0x1.61a717cac1983p-2}, {0x1.91p-1, 0x1.6900a8836d0d5p-2},
    {0x1.8ep-1, 0x1.7418acebbf18fp-2}, {0x1.8cp-1, 0x1.7b89f02cf2aadp-2},
    {0x1.8ap-1, 0x1.8304d90c11fd3p-2}, {0x1.87p-1, 0x1.8e4f83fa145eep-2},
    {0x1.85p-1, 0x1.95e2f9b51f04ep-2}, {0x1.83p-1, 0x1.9d806ebc9921cp-2},
    {0x1.8p-1, 0x1.a8ff971810a5ep-2}, {0x1.7ep-1, 0x1.b0b67f4f4681p-2},
    {0x1.7cp-1, 0x1.b877c57b1b07p-2}, {0x1.7ap-1, 0x1.c043859e2fdb3p-2},
    {0x1.78p-1, 0x1.c819dc2d45fe4p-2}, {0x1.75p-1, 0x1.d3ef776d43ff4p-2},
    {0x1.73p-1, 0x1.dbe0c58c3cff2p-2}, {0x1.71p-1, 0x1.e3dd1156507dep-2},
    {0x1.6fp-1, 0x1.ebe47960e3c08p-2}, {0x1.6dp-1, 0x1.f3f71cc1b629cp-2},
    {0x1.6bp-1, 0x1.fc151b11b364p-2}, {0x1.69p-1, 0x1.021f4a37ecbfbp-1},
};

// Printed by Tools/Maths_Constants (MPFR): 2^(k/64) for k from -32 to 32,
// the nearest double.
constexpr int Exp2_Steps_Per_Unit = 64;
constexpr double Exp2_Steps[65] = {
    0x1.6a09e667f3bcdp-1, 0x1.6dfb23c651a2fp-1, 0x1.71f75e8ec5f74p-1, 0x1.75feb564267c9p-1,
    0x1.7a11473eb0187p-1, 0x1.7e2f336cf4e62p-1, 0x1.82589994cce13p-1, 0x1.868d99b4492edp-1,
    0x1.8ace5422aa0dbp-1, 0x1.8f1ae99157736p-1, 0x1.93737b0cdc5e5p-1, 0x1.97d829fde4e5p-1,
    0x1.9c49182a3f09p-1, 0x1.a0c667b5de565p-1, 0x1.a5503b23e255dp-1, 0x1.a9e6b5579fdbfp-1,
    0x1.ae89f995ad3adp-1, 0x1.b33a2b84f15fbp-1, 0x1.b7f76f2fb5e47p-1, 0x1.bcc1e904bc1d2p-1,
    0x1.c199bdd85529cp-1, 0x1.c67f12e57d14bp-1, 0x1.cb720dcef9069p-1, 0x1.d072d4a07897cp-1,
    0x1.d5818dcfba487p-1, 0x1.da9e603db3285p-1, 0x1.dfc97337b9b5fp-1, 0x1.e502ee78b3ff6p-1,
    0x1.ea4afa2a490dap-1, 0x1.efa1bee615a27p-1, 0x1.f50765b6e454p-1, 0x1.fa7c1819e90d8p-1,
    0x1p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92dep+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cdp+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0,
};

constexpr double Inverse_Log_2 = 1.0 / Log_2.hi;

bool Is_Integer(float y) { return std::isfinite(y) && std::trunc(y) == y; }

// From 2^24 on, every float is even.
bool Is_Odd_Integer(float y) { return Is_Integer(y) && std::fabs(y) < 0x1p24f && (int64_t(y) & 1) != 0; }

// pow where C fixes it: zeros, ones, infinities, NaNs and negative x.
std::optional<float> Fixed_Power(float x, float y) {
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    if (y == 0.0f || x == 1.0f)
        return 1.0f;
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    const bool odd = Is_Odd_Integer(y);
    if (x == 0.0f)
        return y < 0.0f ? (odd ? std::copysign(Infinity, x) : Infinity) : (odd ? x : 0.0f);
    if (std::isinf(y)) {
        if (x == -1.0f)
            return 1.0f;
        return (std::fabs(x) < 1.0f) == (y < 0.0f) ? Infinity : 0.0f;
    }
    if (std::isinf(x)) {
        const float magnitude = y < 0.0f ? 0.0f : Infinity;
        return x < 0.0f && odd ? -magnitude : magnitude;
    }
    if (x < 0.0f && !Is_Integer(y))
        return std::numeric_limits<float>::quiet_NaN();
    // Exactly one in size, whatever the integer y: the logarithm's tables
    // would give a tiny non-zero that a huge y blows up.
    if (x == -1.0f)
        return odd ? -1.0f : 1.0f;
    return std::nullopt;
}

// x = 2^exponent * significand, the significand in [sqrt(1/2), sqrt(2)).
struct Binary_Log_Parts {
    double exponent;
    double significand;
};

Binary_Log_Parts Parts(double x) {
    const uint64_t bits = __builtin_bit_cast(uint64_t, x);
    int exponent = int(bits >> 52) - 1023;
    double significand = __builtin_bit_cast(double, (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1023) << 52));
    if (significand > 0x1.6a09e667f3bcdp+0) {
        significand *= 0.5;
        ++exponent;
    }
    return {double(exponent), significand};
}

// m r is exact: 9 bits times a float's 24.
double Quick_Log2_Of_Significand(double m) {
    const Log_Step& step = Log_Steps[int(m * Log_Steps_Per_Unit) - First_Log_Step];
    return step.log2 + Log_Series(m * step.reciprocal - 1.0, Quick_Log_Terms) * Inverse_Log_2;
}

Double_Double Careful_Log2_Of_Significand(double m) {
    const Double_Double u = Double_Double(m - 1.0) / (Double_Double(m) + Double_Double(1.0));
    return Odd_Series(u, Careful_Log_Terms, 1.0) * Double_Double(2.0) / Log_2;
}

// |f| <= 1/2 and a little: k/64 is the nearest 64th, and f less it exact.
double Quick_Exp2(double f) {
    const double k = std::floor(f * Exp2_Steps_Per_Unit + 0.5);
    const double g = f - k / Exp2_Steps_Per_Unit;
    return Exp2_Steps[int(k) + Exp2_Steps_Per_Unit / 2] * Exp_Series(g * Log_2.hi, Quick_Exp_Terms);
}

Double_Double Careful_Exp2(Double_Double f) { return Exp_Series(f * Log_2, Careful_Exp_Terms); }

} // namespace

float pow(float x, float y) {
    if (const std::optional<float> fixed = Fixed_Power(x, y))
        return *fixed;
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    const float sign = x < 0.0f && Is_Odd_Integer(y) ? -1.0f : 1.0f;
    const Binary_Log_Parts parts = Parts(std::fabs(double(x)));
    const double whole = double(y) * parts.exponent;
    const double quick_log = Quick_Log2_Of_Significand(parts.significand);
    const double power = whole + double(y) * quick_log;
    // Far outside the floats, either way.
    if (power > 160.0)
        return sign * Infinity;
    if (power < -170.0)
        return sign * 0.0f;
    const double n = std::floor(power + 0.5);
    const double scale = Power_Of_Two(int(n));
    // whole - n is exact: both are whole multiples of y's last bit, and small.
    const double quick = Quick_Exp2((whole - n) + double(y) * quick_log) * scale;
    if (const std::optional<float> settled = Settled_Float(quick, quick * (1.0 + std::fabs(double(y))) * 0x1p-46))
        return sign * *settled;
    const Double_Double careful_log = Careful_Log2_Of_Significand(parts.significand);
    const Double_Double fraction = Double_Double(whole - n) + careful_log * Double_Double(double(y));
    return sign * Nearest_Float(Careful_Exp2(fraction) * Double_Double(scale));
}

} // namespace Show_Maths

// |x|^y = 2^(y log2 |x|). With |x| = 2^e m, m in [sqrt(1/2), sqrt(2)), the
// logarithm is e + log2 m, and y e is exact in a double (24 bits times 9);
// log2 m = 2 atanh u / log 2 with u = (m - 1)/(m + 1), |u| <= 0.172, where 11
// terms leave 2^-58 for the quick double and 21 terms 2^-110 for the careful
// Double_Double. Of y log2 |x| = n + f, the whole n scales the result exactly
// and 2^f = e^(f log 2), |f log 2| <= 0.35, takes 14 and 23 terms likewise.
// The quick result's error grows with y, since y multiplies log2 m's.

#include "Show_Maths.h"

#include "Constants.h"
#include "Float_Rounding.h"
#include "Power_Of_Two.h"
#include "Series.h"

#include <cstdint>
#include <limits>

namespace Show_Maths {

namespace {

constexpr int Quick_Log_Terms = 11;
constexpr int Careful_Log_Terms = 21;
constexpr int Quick_Exp_Terms = 14;
constexpr int Careful_Exp_Terms = 23;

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

template <class Real> Real Log2_Of_Significand(double m, int terms) {
    const Real u = Real(m - 1.0) / (Real(m) + Real(1.0));
    return Odd_Series(u, terms, 1.0) * Real(2.0) / Constant<Real>(Log_2);
}

template <class Real> Real Exp2(Real f, int terms) { return Exp_Series(f * Constant<Real>(Log_2), terms); }

} // namespace

float pow(float x, float y) {
    if (const std::optional<float> fixed = Fixed_Power(x, y))
        return *fixed;
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    const float sign = x < 0.0f && Is_Odd_Integer(y) ? -1.0f : 1.0f;
    const Binary_Log_Parts parts = Parts(std::fabs(double(x)));
    const double whole = double(y) * parts.exponent;
    const double quick_log = Log2_Of_Significand<double>(parts.significand, Quick_Log_Terms);
    const double power = whole + double(y) * quick_log;
    // Far outside the floats, either way.
    if (power > 160.0)
        return sign * Infinity;
    if (power < -170.0)
        return sign * 0.0f;
    const double n = std::floor(power + 0.5);
    const double scale = Power_Of_Two(int(n));
    // whole - n is exact: both are whole multiples of y's last bit, and small.
    const double quick = Exp2((whole - n) + double(y) * quick_log, Quick_Exp_Terms) * scale;
    if (const std::optional<float> settled = Settled_Float(quick, quick * (1.0 + std::fabs(double(y))) * 0x1p-46))
        return sign * *settled;
    const Double_Double careful_log = Log2_Of_Significand<Double_Double>(parts.significand, Careful_Log_Terms);
    const Double_Double fraction = Double_Double(whole - n) + careful_log * Double_Double(double(y));
    return sign * Nearest_Float(Exp2(fraction, Careful_Exp_Terms) * Double_Double(scale));
}

} // namespace Show_Maths

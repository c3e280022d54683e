#pragma once

// The power series the functions end in, each written once for a plain double
// (the quick first try) and for a Double_Double (the careful second one): the
// caller chooses how many terms its precision needs on the range it reduces
// to. Every coefficient is a ratio of small integers, worked out as the series
// is summed from its far end, so no constant here was fitted or copied.

#include "Double_Double.h"

#include <array>
#include <cstddef>

namespace Show_Maths {

// 1/k for the series' divisors: the quick double multiplies by it, rounded
// once when compiled (exactly as IEEE division would at run time); the
// careful Double_Double divides.
constexpr int Largest_Divisor = 1024;
inline constexpr auto Reciprocals = [] {
    std::array<double, Largest_Divisor + 1> table{};
    for (int k = 1; k <= Largest_Divisor; ++k)
        table[size_t(k)] = 1.0 / double(k);
    return table;
}();
inline double Divide(double a, int k) { return a * Reciprocals[size_t(k)]; }
inline Double_Double Divide(Double_Double a, int k) { return a / Double_Double(double(k)); }

// A constant at the precision in hand.
template <class Real> Real Constant(Double_Double v);
template <> inline double Constant<double>(Double_Double v) { return v.hi; }
template <> inline Double_Double Constant<Double_Double>(Double_Double v) { return v; }

// sin r = r (1 - r^2/(2*3) (1 - r^2/(4*5) (1 - ...))), up to r^(2 terms + 1).
template <class Real> Real Sin_Series(Real r, int terms) {
    const Real r2 = r * r;
    Real sum = 1.0;
    for (int n = terms; n >= 1; --n)
        sum = Real(1.0) - Divide(sum * r2, 2 * n * (2 * n + 1));
    return r * sum;
}

// cos r = 1 - r^2/(1*2) (1 - r^2/(3*4) (1 - ...)), up to r^(2 terms).
template <class Real> Real Cos_Series(Real r, int terms) {
    const Real r2 = r * r;
    Real sum = 1.0;
    for (int n = terms; n >= 1; --n)
        sum = Real(1.0) - Divide(sum * r2, (2 * n - 1) * 2 * n);
    return sum;
}

// u (1 + sign u^2/3 + u^4/5 + sign u^6/7 ...), up to u^(2 terms + 1): with
// sign -1 the arc tangent, with +1 the inverse hyperbolic tangent.
template <class Real> Real Odd_Series(Real u, int terms, double sign) {
    const Real u2 = u * u * Real(sign);
    Real sum = Divide(Real(1.0), 2 * terms + 1);
    for (int n = terms - 1; n >= 0; --n)
        sum = Divide(Real(1.0), 2 * n + 1) + u2 * sum;
    return u * sum;
}

// log(1 + z) = z (1 - z (1/2 - z (1/3 - ...))), up to z^terms.
template <class Real> Real Log_Series(Real z, int terms) {
    Real sum = Divide(Real(1.0), terms);
    for (int n = terms - 1; n >= 1; --n)
        sum = Divide(Real(1.0), n) - z * sum;
    return z * sum;
}

// e^w = 1 + w (1 + w/2 (1 + w/3 (...))), up to w^terms.
template <class Real> Real Exp_Series(Real w, int terms) {
    Real sum = 1.0;
    for (int n = terms; n >= 1; --n)
        sum = Real(1.0) + Divide(sum * w, n);
    return sum;
}

} // namespace Show_Maths

#pragma once

// A number carried as the unevaluated sum of two doubles, |lo| at most half
// an ulp of hi: about 106 bits, out of the plain IEEE operations alone, so
// that it gives the same bits wherever those are exact (no fused multiply-add:
// the build keeps every product rounded on its own).

#include <cmath>

struct Double_Double {
    double hi;
    double lo;

    constexpr Double_Double(double high = 0.0, double low = 0.0) : hi(high), lo(low) {}
};

namespace Double_Double_Detail {

// a + b exactly, when |a| >= |b| or a is zero.
inline Double_Double Quick_Sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly, whatever their sizes.
inline Double_Double Exact_Sum(double a, double b) {
    const double s = a + b;
    const double b_part = s - a;
    return {s, (a - (s - b_part)) + (b - b_part)};
}

// a as two halves of 26 bits each, whose products are exact.
inline Double_Double Split(double a) {
    const double t = 134217729.0 * a; // 2^27 + 1
    const double high = t - (t - a);
    return {high, a - high};
}

// a * b exactly.
inline Double_Double Exact_Product(double a, double b) {
    const double p = a * b;
    const Double_Double x = Split(a);
    const Double_Double y = Split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

} // namespace Double_Double_Detail

inline Double_Double operator-(Double_Double a) { return {-a.hi, -a.lo}; }

inline Double_Double operator+(Double_Double a, Double_Double b) {
    using namespace Double_Double_Detail;
    const Double_Double high = Exact_Sum(a.hi, b.hi);
    const Double_Double low = Exact_Sum(a.lo, b.lo);
    const Double_Double sum = Quick_Sum(high.hi, high.lo + low.hi);
    return Quick_Sum(sum.hi, sum.lo + low.lo);
}

inline Double_Double operator-(Double_Double a, Double_Double b) { return a + -b; }

inline Double_Double operator*(Double_Double a, Double_Double b) {
    using namespace Double_Double_Detail;
    const Double_Double p = Exact_Product(a.hi, b.hi);
    return Quick_Sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// Three quotient digits, each from the remainder the ones before leave.
inline Double_Double operator/(Double_Double a, Double_Double b) {
    using namespace Double_Double_Detail;
    const double q1 = a.hi / b.hi;
    Double_Double r = a - b * Double_Double(q1);
    const double q2 = r.hi / b.hi;
    r = r - b * Double_Double(q2);
    const double q3 = r.hi / b.hi;
    return Quick_Sum(q1, q2) + Double_Double(q3);
}

// One Newton step from the double square root, which is correctly rounded.
inline Double_Double Sqrt(Double_Double a) {
    using namespace Double_Double_Detail;
    const double s = std::sqrt(a.hi);
    const Double_Double r = a - Exact_Product(s, s);
    return Quick_Sum(s, r.hi / (2.0 * s));
}

inline double Sqrt(double a) { return std::sqrt(a); }

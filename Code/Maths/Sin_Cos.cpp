// Arguments up to 2^19 are reduced quickly in doubles, larger ones in
// integers over 128 bits of 2/pi; when the quick result is too near a float
// midpoint, the careful way decides.
// After the reduction to |r| <= pi/4, eight terms of either series leave an
// error below 2^-58 of the result and the doubles' roundings a few 2^-53, so
// a quick result within 2^-46 of itself settles the float; the careful one's
// 13 and 14 terms leave less than 2^-110.

#include "Show_Maths.h"

#include "Float_Rounding.h"
#include "Half_Pi_Reduction.h"
#include "Series.h"

namespace Show_Maths {

namespace {

constexpr int Quick_Terms = 8;
constexpr int Careful_Sin_Terms = 13;
constexpr int Careful_Cos_Terms = 14;

// sin(quadrant * pi/2 + r).
template <class Real> Real Sine_At(int quadrant, Real r, int sin_terms, int cos_terms) {
    switch (quadrant & 3) {
    case 0:
        return Sin_Series(r, sin_terms);
    case 1:
        return Cos_Series(r, cos_terms);
    case 2:
        return -Sin_Series(r, sin_terms);
    default:
        return -Cos_Series(r, cos_terms);
    }
}

Quickly_Reduced Quickly_Reduce_Float(float x) {
    return std::fabs(x) <= Quick_Reduction_Limit ? Quickly_Reduce_Half_Pi(x) : Reduce_Float_Half_Pi(x);
}

// sin(x + quarters * pi/2).
float Float_Sine(float x, int quarters) {
    if (!std::isfinite(x))
        return x - x;
    const Quickly_Reduced quickly = Quickly_Reduce_Float(x);
    const double quick = Sine_At(quickly.quadrant + quarters, quickly.r, Quick_Terms, Quick_Terms);
    if (const std::optional<float> settled = Settled_Float(quick, std::fabs(quick) * 0x1p-46))
        return *settled;
    const Reduced reduced = Reduce_Half_Pi(x);
    return Nearest_Float(Sine_At(reduced.quadrant + quarters, reduced.r, Careful_Sin_Terms, Careful_Cos_Terms));
}

double Double_Sine(double x, int quarters) {
    if (!std::isfinite(x))
        return x - x;
    const Reduced reduced = Reduce_Half_Pi(x);
    return Sine_At(reduced.quadrant + quarters, reduced.r, Careful_Sin_Terms, Careful_Cos_Terms).hi;
}

} // namespace

float sin(float x) { return Float_Sine(x, 0); }
float cos(float x) { return Float_Sine(x, 1); }
double sin(double x) { return Double_Sine(x, 0); }
double cos(double x) { return Double_Sine(x, 1); }

} // namespace Show_Maths

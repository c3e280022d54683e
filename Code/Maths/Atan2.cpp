// The angle comes from the arc tangent of the smaller of |y| and |x| over the
// larger, t <= 1, halved with atan t = 2 atan(t / (1 + sqrt(1 + t^2))) until
// the series is short: two halvings leave t <= tan(pi/16) and 12 terms an
// error below 2^-58 for the quick double, three leave tan(pi/32) and 16
// terms below 2^-110 for the careful Double_Double.

#include "Show_Maths.h"

#include "Constants.h"
#include "Float_Rounding.h"
#include "Series.h"

#include <algorithm>

namespace Show_Maths {

namespace {

constexpr int Quick_Halvings = 2;
constexpr int Quick_Terms = 12;
constexpr int Careful_Halvings = 3;
constexpr int Careful_Terms = 16;

template <class Real> Real Atan(Real t, int halvings, int terms) {
    for (int i = 0; i < halvings; ++i)
        t = t / (Real(1.0) + Sqrt(Real(1.0) + t * t));
    return Odd_Series(t, terms, -1.0) * Real(double(1 << halvings));
}

// The angle of (x, y), both finite and not zero.
template <class Real> Real Angle(double y, double x, int halvings, int terms) {
    double across = std::fabs(x);
    double up = std::fabs(y);
    // Only the ratio counts: far from 1, both are brought nearer it, so that
    // the Double_Double products neither overflow nor lose bits to underflow.
    const double larger = std::max(across, up);
    const double scale = larger > 0x1p500 ? 0x1p-600 : larger < 0x1p-500 ? 0x1p600 : 1.0;
    across *= scale;
    up *= scale;
    const Real half_pi = Constant<Real>(Half_Pi);
    Real angle;
    if (up <= across) {
        angle = Atan(Real(up) / Real(across), halvings, terms);
        if (x < 0.0)
            angle = half_pi * Real(2.0) - angle;
    } else {
        const Real rest = Atan(Real(across) / Real(up), halvings, terms);
        angle = x < 0.0 ? half_pi + rest : half_pi - rest;
    }
    return y < 0.0 ? -angle : angle;
}

// The angles IEEE 754 fixes: at NaNs, zeros and infinities.
std::optional<Double_Double> Fixed_Angle(double y, double x) {
    if (std::isnan(x) || std::isnan(y))
        return Double_Double(x + y);
    double turns; // of pi/4
    if (y == 0.0)
        turns = x > 0.0 || (x == 0.0 && !std::signbit(x)) ? 0.0 : 4.0;
    else if (std::isinf(y))
        turns = !std::isinf(x) ? 2.0 : x > 0.0 ? 1.0 : 3.0;
    else if (x == 0.0)
        turns = 2.0;
    else if (std::isinf(x))
        turns = x > 0.0 ? 0.0 : 4.0;
    else
        return std::nullopt;
    const Double_Double angle = Half_Pi * Double_Double(turns * 0.5);
    return std::signbit(y) ? -angle : angle;
}

} // namespace

float atan2(float y, float x) {
    if (const std::optional<Double_Double> fixed = Fixed_Angle(y, x))
        return Nearest_Float(*fixed);
    const double quick = Angle<double>(y, x, Quick_Halvings, Quick_Terms);
    if (const std::optional<float> settled = Settled_Float(quick, std::fabs(quick) * 0x1p-46))
        return *settled;
    return Nearest_Float(Angle<Double_Double>(y, x, Careful_Halvings, Careful_Terms));
}

double atan2(double y, double x) {
    if (const std::optional<Double_Double> fixed = Fixed_Angle(y, x))
        return fixed->hi;
    return Angle<Double_Double>(y, x, Careful_Halvings, Careful_Terms).hi;
}

} // namespace Show_Maths

// The angle comes from the arc tangent of the smaller of |y| and |x| over the
// larger, t <= 1. The quick double takes atan t = atan c + atan u, where c is
// the nearest of the 64ths to t (its arc tangent from a table) and
// u = (t - c)/(1 + t c), worked out from y and x with one division, is within
// 1/128, so that five terms of the series leave an error below 2^-80; the
// roundings leave the result within 2^-49 of itself. The careful
// Double_Double halves t with atan t = 2 atan(t / (1 + sqrt(1 + t^2))) three
// times, to below tan(pi/32), where 16 terms leave an error below 2^-110.

#include "Show_Maths.h"

#include "Constants.h"
#include "Float_Rounding.h"
#include "Series.h"

#include <algorithm>

namespace Show_Maths {

namespace {

constexpr int Quick_Steps = 64;
constexpr int Quick_Terms = 4;
constexpr int Careful_Halvings = 3;
constexpr int Careful_Terms = 16;

// Printed by Tools/Maths_Constants (MPFR): atan(i / 64), the nearest double.
constexpr double Arc_Tangents[65] = {
    0x0p+0, 0x1.fff555bbb729bp-7, 0x1.ffd55bba97625p-6, 0x1.7fb818430da2ap-5,
    0x1.ff55bb72cfdeap-5, 0x1.3f59f0e7c559dp-4, 0x1.7ee182602f10fp-4, 0x1.be39ebe6f07c3p-4,
    0x1.fd5ba9aac2f6ep-4, 0x1.1e1fafb043727p-3, 0x1.3d6eee8c6626cp-3, 0x1.5c9811e3ec26ap-3,
    0x1.7b97b4bce5b02p-3, 0x1.9a6a8e96c8626p-3, 0x1.b90d7529260a2p-3, 0x1.d77d5df205736p-3,
    0x1.f5b75f92c80ddp-3, 0x1.09dc597d86362p-2, 0x1.18bf5a30bf178p-2, 0x1.278372057ef46p-2,
    0x1.362773707ebccp-2, 0x1.44aa436c2af0ap-2, 0x1.530ad9951cd4ap-2, 0x1.614840309cfe2p-2,
    0x1.6f61941e4def1p-2, 0x1.7d5604b63b3f7p-2, 0x1.8b24d394a1b25p-2, 0x1.98cd5454d6b18p-2,
    0x1.a64eec3cc23fdp-2, 0x1.b3a911da65c6cp-2, 0x1.c0db4c94ec9fp-2, 0x1.cde53432c1351p-2,
    0x1.dac670561bb4fp-2, 0x1.e77eb7f175a34p-2, 0x1.f40dd0b541418p-2, 0x1.0039c73c1a40cp-1,
    0x1.0657e94db30dp-1, 0x1.0c6145b5b43dap-1, 0x1.1255d9bfbd2a9p-1, 0x1.1835a88be7c13p-1,
    0x1.1e00babdefeb4p-1, 0x1.23b71e2cc9e6ap-1, 0x1.2958e59308e31p-1, 0x1.2ee628406cbcap-1,
    0x1.345f01cce37bbp-1, 0x1.39c391cd4171ap-1, 0x1.3f13fb89e96f4p-1, 0x1.445065b795b56p-1,
    0x1.4978fa3269ee1p-1, 0x1.4e8de5bb6ec04p-1, 0x1.538f57b89061fp-1, 0x1.587d81f732fbbp-1,
    0x1.5d58987169b18p-1, 0x1.6220d115d7b8ep-1, 0x1.66d663923e087p-1, 0x1.6b798920b3d99p-1,
    0x1.700a7c5784634p-1, 0x1.748978fba8e0fp-1, 0x1.78f6bbd5d315ep-1, 0x1.7d528289fa093p-1,
    0x1.819d0b7158a4dp-1, 0x1.85d69576cc2c5p-1, 0x1.89ff5ff57f1f8p-1, 0x1.8e17aa99cc05ep-1,
    0x1.921fb54442d18p-1,
};

// atan(a / b), 0 <= a <= b.
double Quick_Atan(double a, double b) {
    const int step = int(a / b * Quick_Steps + 0.5);
    // c b is exact: 7 bits times a float's 24.
    const double c = double(step) / Quick_Steps;
    return Arc_Tangents[step] + Odd_Series((a - c * b) / (b + c * a), Quick_Terms, -1.0);
}

Double_Double Careful_Atan(Double_Double a, Double_Double b) {
    Double_Double t = a / b;
    for (int i = 0; i < Careful_Halvings; ++i)
        t = t / (Double_Double(1.0) + Sqrt(Double_Double(1.0) + t * t));
    return Odd_Series(t, Careful_Terms, -1.0) * Double_Double(double(1 << Careful_Halvings));
}

// The angle of (x, y), both finite and not zero, from atan(a / b).
template <class Real> Real Angle(double y, double x, Real (*atan)(Real a, Real b)) {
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
        angle = atan(Real(up), Real(across));
        if (x < 0.0)
            angle = half_pi * Real(2.0) - angle;
    } else {
        const Real rest = atan(Real(across), Real(up));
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
    const double quick = Angle<double>(y, x, Quick_Atan);
    if (const std::optional<float> settled = Settled_Float(quick, std::fabs(quick) * 0x1p-46))
        return *settled;
    return Nearest_Float(Angle<Double_Double>(y, x, Careful_Atan));
}

double atan2(double y, double x) {
    if (const std::optional<Double_Double> fixed = Fixed_Angle(y, x))
        return fixed->hi;
    return Angle<Double_Double>(y, x, Careful_Atan).hi;
}

} // namespace Show_Maths

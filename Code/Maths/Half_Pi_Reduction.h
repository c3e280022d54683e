#pragma once

#include "Double_Double.h"

namespace Show_Maths {

// x = quadrant * pi/2 + r, |r| <= pi/4, quadrant taken modulo 4; r to about
// 2^-104 of itself for every finite double, however large.
struct Reduced {
    int quadrant;
    Double_Double r;
};
Reduced Reduce_Half_Pi(double x);

// The same for |x| <= 2^19 to about 2^-50 of r, quicker: r in a double.
struct Quickly_Reduced {
    int quadrant;
    double r;
};
Quickly_Reduced Quickly_Reduce_Half_Pi(double x);
constexpr double Quick_Reduction_Limit = 0x1p19;

// The same for every finite float beyond pi/4, to about 2^-51 of r.
Quickly_Reduced Reduce_Float_Half_Pi(float x);

} // namespace Show_Maths

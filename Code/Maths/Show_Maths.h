#pragma once

// The scenes' sine, cosine, arc tangent and power: the show's own, correctly
// rounded (the float ones for every input, the double ones for the show's
// arguments), so that every platform, whatever its C library, draws the same
// frames. Special cases (zeros, infinities, NaNs) follow IEEE 754 and C.

namespace Show_Maths {

float sin(float x);
float cos(float x);
float atan2(float y, float x);
float pow(float x, float y);

double sin(double x);
double cos(double x);
double atan2(double y, double x);

} // namespace Show_Maths

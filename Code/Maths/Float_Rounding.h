#pragma once

// The two ways a float result is rounded: from a double whose error has a
// known bound, when every value within the bound rounds to the same float
// (the common case), or else from a Double_Double, whose error is far below
// the distance from any float midpoint the show's inputs come to.

#include "Double_Double.h"

#include <cmath>
#include <optional>

namespace Show_Maths {

// The float nearest the exact result, when the exact result lies within
// `error` of `value` and that float is the same across the whole interval.
inline std::optional<float> Settled_Float(double value, double error) {
    const float low = float(value - error);
    if (low != float(value + error))
        return std::nullopt;
    return low;
}

// The float nearest hi + lo: that of hi, unless hi is a float midpoint and lo
// tips it towards the other neighbour.
inline float Nearest_Float(Double_Double v) {
    const float nearest = float(v.hi);
    const double gap = v.hi - double(nearest);
    if (gap == 0.0 || v.lo == 0.0 || (v.lo > 0.0) != (gap > 0.0))
        return nearest;
    const float other = std::nextafter(nearest, gap > 0.0 ? INFINITY : -INFINITY);
    return double(other) - v.hi == gap ? other : nearest;
}

} // namespace Show_Maths

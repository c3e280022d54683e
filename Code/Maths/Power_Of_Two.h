#pragma once

#include <cstdint>

namespace Show_Maths {

// 2^exponent, built from its bits, for exponents of normal doubles. The
// builtin, since the browser build's library has no std::bit_cast.
inline double Power_Of_Two(int exponent) { return __builtin_bit_cast(double, uint64_t(exponent + 1023) << 52); }

} // namespace Show_Maths

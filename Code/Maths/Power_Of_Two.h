#pragma once

#include <bit>
#include <cstdint>

namespace Show_Maths {

// 2^exponent, built from its bits, for exponents of normal doubles.
inline double Power_Of_Two(int exponent) { return std::bit_cast<double>(uint64_t(exponent + 1023) << 52); }

} // namespace Show_Maths

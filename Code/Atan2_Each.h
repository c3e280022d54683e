#pragma once

#include <cstddef>

// out[i] = std::atan2(y[i], x[i]) for every i below count, the plain way.
void Atan2_Each_Reference(const float* y, const float* x, float* out, size_t count);

// The same bits, sixteen at a time where the processor has AVX-512: the C
// library's own single-precision steps, in the same order, in every lane.
void Atan2_Each(const float* y, const float* x, float* out, size_t count);

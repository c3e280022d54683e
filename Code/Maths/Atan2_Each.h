#pragma once

#include <cstddef>

// out[i] = Show_Maths::atan2(y[i], x[i]) for every i below count, the plain way.
void Atan2_Each_Reference(const float* y, const float* x, float* out, size_t count);

// The same bits; the scenes' rows of angles come through here.
void Atan2_Each(const float* y, const float* x, float* out, size_t count);

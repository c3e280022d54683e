/*
 * Writes Show_Maths::atan2(y[i], x[i]) into out[i] for each index; Atan2_Each just runs the
 * reference loop.
 */
#include "Atan2_Each.h"

#include "Show_Maths.h"

void Atan2_Each_Reference(const float* y, const float* x, float* out, size_t count) {
    // A count of zero writes nothing.
    for (size_t i = 0; i < count; ++i)
        out[i] = Show_Maths::atan2(y[i], x[i]);
}

void Atan2_Each(const float* y, const float* x, float* out, size_t count) { Atan2_Each_Reference(y, x, out, count); }

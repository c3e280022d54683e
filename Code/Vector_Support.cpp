/*
 * Asks the processor once, keeping each answer in a function-local static; builds without SSE2
 * always answer no.
 */
#include "Vector_Support.h"

#if defined(__SSE2__)

bool Has_Avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool Has_Avx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}

#else

bool Has_Avx2() { return false; }
bool Has_Avx512() { return false; }

#endif

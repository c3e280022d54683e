#pragma once

// Vectors of N 32-bit lanes in the compiler's own vector types, so that a
// kernel's rule is written once and compiled for every width: the same
// source becomes SSE2, AVX2 or AVX-512 code in a function built for that
// processor (see the kernels' _Vector files). Everything here is inlined into
// such a function, whose target decides the instructions.

#include <cstdint>
#include <cstring>

#include "Vector_Path.h"

// No vector here crosses a call: every function is inlined into one built
// for its width, so GCC's warning that passing wide vectors would change
// the calling convention does not apply to these files.
#pragma GCC diagnostic ignored "-Wpsabi"

#define LANES_INLINE __attribute__((always_inline)) inline

// (GCC drops a vector size given to an alias template itself.)
template <int N>
struct Lane_Types {
    typedef uint32_t U32 __attribute__((vector_size(4 * N)));
    typedef int32_t I32 __attribute__((vector_size(4 * N)));
    typedef uint16_t U16 __attribute__((vector_size(4 * N)));
    typedef uint8_t U8 __attribute__((vector_size(N)));
};
template <int N>
using U32s = typename Lane_Types<N>::U32;
template <int N>
using I32s = typename Lane_Types<N>::I32;
// The same bytes as N 32-bit lanes, seen as 2N 16-bit lanes.
template <int N>
using U16s = typename Lane_Types<N>::U16;
// N bytes, one a lane.
template <int N>
using U8s = typename Lane_Types<N>::U8;

template <int N>
LANES_INLINE U32s<N> Load_Lanes(const uint32_t* from) {
    U32s<N> lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

template <int N>
LANES_INLINE void Store_Lanes(uint32_t* to, U32s<N> lanes) {
    std::memcpy(to, &lanes, sizeof lanes);
}

// 0, 1, ..., N - 1.
template <int N>
LANES_INLINE U32s<N> Lane_Numbers() {
    U32s<N> numbers;
    for (int i = 0; i < N; ++i)
        numbers[i] = uint32_t(i);
    return numbers;
}

// Add_Saturate in every lane: each of the three channels adds with its carry
// spread over the channel, alpha set.
template <int N>
LANES_INLINE U32s<N> Add_Saturate_Lanes(U32s<N> a, U32s<N> b) {
    const U32s<N> sum = (a & 0x00FEFEFFu) + (b & 0x00FEFEFFu);
    const U32s<N> carries = sum & 0x01010100u;
    return sum | (carries - (carries >> 8)) | 0xFF000000u;
}

// (w * c) >> 8 for the three channels c of colour, w (0 to 255) in each
// lane: the products the multiplication table holds, alpha set. Blue and
// red sit in the two 16-bit halves of a lane and take one 16-bit multiply,
// green another.
template <int N>
LANES_INLINE U32s<N> Weighted_Lanes(U32s<N> colour, U32s<N> w) {
    const U16s<N> both = (U16s<N>)(w | (w << 16));
    const U32s<N> blue_red = (U32s<N>)(((U16s<N>)(colour & 0x00FF00FFu) * both) >> 8);
    const U32s<N> green = (U32s<N>)((U16s<N>)((colour >> 8) & 0xFFu) * both) & 0xFF00u;
    return blue_red | green | 0xFF000000u;
}

// Kernel::run<N>(args...) built for the path's processor, N being its
// vector's 32-bit lanes: the one place where a path becomes instructions.
// The plain path is each kernel's reference, not run here.
#if defined(__SSE2__)
template <class Kernel, class... Args>
__attribute__((target("avx512f,avx512bw"), flatten)) auto Run_Avx512(Args... args) {
    return Kernel::template run<16>(args...);
}
template <class Kernel, class... Args>
__attribute__((target("avx2"), flatten)) auto Run_Avx2(Args... args) {
    return Kernel::template run<8>(args...);
}
template <class Kernel, class... Args>
__attribute__((flatten)) auto Run_Sse2(Args... args) {
    return Kernel::template run<4>(args...);
}

template <class Kernel, class... Args>
auto Run_On_Vector_Path(Vector_Path path, Args... args) {
    if (path == Vector_Path::Avx512)
        return Run_Avx512<Kernel>(args...);
    if (path == Vector_Path::Avx2)
        return Run_Avx2<Kernel>(args...);
    return Run_Sse2<Kernel>(args...);
}
#else
// No path but the plain one is ever chosen here.
template <class Kernel, class... Args>
auto Run_On_Vector_Path(Vector_Path, Args... args) {
    return Kernel::template run<4>(args...);
}
#endif

#pragma once

// The vector instructions the drawing kernels use, chosen once for the whole
// run: the widest the processor has, or the one ZIZO_SIMD names (plain,
// sse2, avx2, avx512), so that every path can be played and checked on one
// machine. Each kernel's plain loop is the reference the others must equal.

#include <vector>

enum class Vector_Path { Plain, Sse2, Avx2, Avx512 };

// The path every kernel takes in this run. The first call reads ZIZO_SIMD and
// throws std::runtime_error, in one line, when it names an unknown path or
// one this processor lacks.
Vector_Path Chosen_Vector_Path();

// Every path this processor can run, plain first.
std::vector<Vector_Path> Available_Vector_Paths();

const char* Vector_Path_Name(Vector_Path path);

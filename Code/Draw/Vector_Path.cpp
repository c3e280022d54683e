/*
 * Has reports which paths this processor can run; on builds without SSE2 that is only the plain
 * path. Pick takes the widest available path, unless ZIZO_SIMD names one. Chosen_Vector_Path keeps
 * Pick's answer in a function-local static, so the choice, and any error it raises, happens on the
 * first call. Available_Vector_Paths lists every path Has accepts.
 */
#include "Vector_Path.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Listed from narrowest to widest; Pick's automatic choice keeps the last one supported.
constexpr Vector_Path All_Paths[] = {Vector_Path::Plain, Vector_Path::Sse2, Vector_Path::Avx2, Vector_Path::Avx512};

bool Has(Vector_Path path) {
#if defined(__SSE2__)
    switch (path) {
    case Vector_Path::Avx512:
        // Both are needed because Run_Avx512 is built for avx512f and avx512bw.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    case Vector_Path::Avx2:
        return __builtin_cpu_supports("avx2");
    default:
        return true;
    }
#else
    // The browser's WebAssembly draws with the plain loops.
    return path == Vector_Path::Plain;
#endif
}

Vector_Path Pick() {
    const char* asked = std::getenv("ZIZO_SIMD");
    // An unset or empty variable means choose automatically.
    if (asked == nullptr || *asked == '\0') {
        Vector_Path widest = Vector_Path::Plain;
        for (Vector_Path path : All_Paths)
            if (Has(path))
                widest = path;
        return widest;
    }
    for (Vector_Path path : All_Paths) {
        // The comparison is exact and case-sensitive, so "AVX2" matches nothing.
        if (std::string(asked) != Vector_Path_Name(path))
            continue;
        // A path that is named but unsupported throws instead of falling back.
        if (!Has(path))
            throw std::runtime_error(std::string("ZIZO_SIMD=") + asked + ": this processor has no " + asked +
                                     " instructions");
        return path;
    }
    throw std::runtime_error(std::string("ZIZO_SIMD=") + asked + ": not a vector path (plain, sse2, avx2 or avx512)");
}

}

Vector_Path Chosen_Vector_Path() {
    // If Pick throws, the static is left uninitialised and the next call tries again.
    static const Vector_Path chosen = Pick();
    return chosen;
}

std::vector<Vector_Path> Available_Vector_Paths() {
    std::vector<Vector_Path> paths;
    for (Vector_Path path : All_Paths)
        if (Has(path))
            paths.push_back(path);
    return paths;
}

const char* Vector_Path_Name(Vector_Path path) {
    switch (path) {
    case Vector_Path::Sse2:
        return "sse2";
    case Vector_Path::Avx2:
        return "avx2";
    case Vector_Path::Avx512:
        return "avx512";
    default:
        return "plain";
    }
}

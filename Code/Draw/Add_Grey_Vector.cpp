// Add_Saturate's own steps in every lane, so the bytes cannot differ from
// the plain loop's.

#include "Add_Grey.h"
#include "Lanes.h"

namespace {

struct Grey_Kernel {
    template <int N>
    LANES_INLINE static size_t run(uint32_t* pixels, const uint8_t* grey, size_t count) {
        size_t i = 0;
        for (; i + N <= count; i += N) {
            U8s<N> g;
            std::memcpy(&g, grey + i, sizeof g);
            const U32s<N> colour = __builtin_convertvector(g, U32s<N>) * 0x010101u;
            Store_Lanes<N>(pixels + i, Add_Saturate_Lanes<N>(Load_Lanes<N>(pixels + i), colour));
        }
        return i;
    }
};

}

size_t Add_Grey_Vector(uint32_t* pixels, const uint8_t* grey, size_t count, Vector_Path path) {
    return Run_On_Vector_Path<Grey_Kernel>(path, pixels, grey, count);
}

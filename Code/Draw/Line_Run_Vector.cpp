// A line's pixel pairs four steps at a time; a steep line's, which lie side
// by side, two steps a vector, each pair loaded and stored whole. Lines are
// short and their pixels scattered, so wider vectors would only lengthen the
// tail: every vector path takes four lanes. The weighting and the saturating
// add are the plain loop's own arithmetic.

#include "Lanes.h"
#include "Line_Run.h"

namespace {

struct Run_Kernel {
    template <int>
    LANES_INLINE static int run(const Line_Run* line) {
        const Line_Run& run = *line;
        const U32s<4> colour = U32s<4>{} + run.colour;
        uint32_t position = uint32_t(run.position);
        // Step k's near pixel, and its weight's fraction f, from b.
        auto step = [&](int k, uint32_t& f) {
            f = (position >> 8) & 0xFF;
            uint32_t* pixel = run.pixels + (run.start + k) * run.major + (int32_t(position) >> 16) * run.minor;
            position += uint32_t(run.step);
            return pixel;
        };
        int k = 0;
        if (run.minor == 1) {
            for (; k + 2 <= run.count; k += 2) {
                uint32_t f0, f1;
                uint32_t* first = step(k, f0);
                uint32_t* second = step(k + 1, f1);
                U32s<4> pixels;
                std::memcpy(&pixels, first, 8);
                std::memcpy(reinterpret_cast<char*>(&pixels) + 8, second, 8);
                const U32s<4> added =
                    Add_Saturate_Lanes<4>(Weighted_Lanes<4>(colour, U32s<4>{255 - f0, f0, 255 - f1, f1}), pixels);
                std::memcpy(first, &added, 8);
                std::memcpy(second, reinterpret_cast<const char*>(&added) + 8, 8);
            }
            return k;
        }
        for (; k + 4 <= run.count; k += 4) {
            uint32_t* near[4];
            U32s<4> f;
            for (int lane = 0; lane < 4; ++lane) {
                uint32_t fraction;
                near[lane] = step(k + lane, fraction);
                f[lane] = fraction;
            }
            for (int side = 0; side < 2; ++side) {
                const ptrdiff_t offset = side * run.minor;
                const U32s<4> pixels = {near[0][offset], near[1][offset], near[2][offset], near[3][offset]};
                const U32s<4> added = Add_Saturate_Lanes<4>(Weighted_Lanes<4>(colour, side ? f : 255 - f), pixels);
                for (int lane = 0; lane < 4; ++lane)
                    near[lane][offset] = added[lane];
            }
        }
        return k;
    }
};

}

int Add_Line_Run_Vector(const Line_Run& run, Vector_Path path) { return Run_On_Vector_Path<Run_Kernel>(path, &run); }

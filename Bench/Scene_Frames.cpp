// zizo-scene-frames DATA_DIR [JOBS]: each scene's frame time at three moments
// of its part of the show (the first, middle and last third of its frames),
// as multiples of one frame copy measured in the same run. A frame's time is
// its update and render in the offline show, drawn by JOBS threads (1 unless
// told); the present and the sound are the whole show's to measure.

#include "Bands.h"
#include "Show_Capture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

double Frame_Copy_Microseconds() {
    std::vector<uint32_t> from(640 * 480, 0xFF102030), to(640 * 480);
    std::vector<double> times;
    for (int run = 0; run < 2001; ++run) {
        const Clock::time_point start = Clock::now();
        std::memcpy(to.data(), from.data(), to.size() * 4);
        asm volatile("" : : "r"(to.data()) : "memory");
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return Median(times);
}

}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zizo-scene-frames DATA_DIR [JOBS]\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    Bands::Set_Band_Threads(argc == 3 ? std::max(1, std::atoi(argv[2])) : 1);
    std::map<int, std::vector<double>> by_slot; // microseconds, in show order
    Capture_Show({}, [&](const Shown_Frame& frame) {
        if (frame.slot >= 0)
            by_slot[frame.slot].push_back(frame.drawing_seconds * 1e6);
    });
    const double copy = Frame_Copy_Microseconds();
    const char* const names[] = {"wire figure", "tunnel", "warped picture", "drum finale"};
    const char* const moments[] = {"early", "middle", "late"};
    for (const auto& [slot, times] : by_slot) {
        for (int third = 0; third < 3; ++third) {
            const size_t first = times.size() * size_t(third) / 3, end = times.size() * size_t(third + 1) / 3;
            const double median = Median(std::vector<double>(times.begin() + long(first), times.begin() + long(end)));
            std::printf("scene %d (%s), %s: %.1f frame copies\n", slot, slot >= 0 && slot < 4 ? names[slot] : "?",
                        moments[third], median / copy);
        }
    }
    std::printf("one frame copy: %.1f us\n", copy);
    return 0;
}

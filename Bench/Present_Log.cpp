// libzizo-present-log.so, preloaded into zizo or zizo-bare-sdl: notes when
// each SDL_RenderPresent returns and, at exit, writes the intervals' p50,
// p99 and max in milliseconds and the share outside 16.7 +- 2 ms to the file
// named by ZIZO_PRESENT_LOG. The same measure for both programs, without
// touching either. Both are ended by SIGTERM, so that is when it writes.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <vector>

namespace {

// Room for far more presents than a run has, so that the signal never
// meets a vector growing.
std::vector<double>& Times() {
    static std::vector<double> times = [] {
        std::vector<double> reserved;
        reserved.reserve(1 << 20);
        return reserved;
    }();
    return times;
}

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void Report() {
    const char* path = std::getenv("ZIZO_PRESENT_LOG");
    std::vector<double>& times = Times();
    if (!path || times.size() < 3)
        return;
    std::vector<double> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(1000.0 * (times[i] - times[i - 1]));
    size_t outside = 0;
    for (double gap : gaps)
        outside += gap < 16.67 - 2 || gap > 16.67 + 2;
    std::sort(gaps.begin(), gaps.end());
    auto at = [&](double share) { return gaps[std::min(gaps.size() - 1, size_t(share * double(gaps.size())))]; };
    if (std::FILE* file = std::fopen(path, "w")) {
        std::fprintf(file, "%.2f %.2f %.2f %.1f\n", at(0.5), at(0.99), gaps.back(),
                     100.0 * double(outside) / double(gaps.size()));
        std::fclose(file);
    }
}

void On_Terminate(int) {
    Report();
    std::_Exit(143);
}

}

extern "C" void SDL_RenderPresent(void* renderer) {
    using Present = void (*)(void*);
    static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    // Installed at the first present, after the program's own handlers.
    static const bool registered = std::signal(SIGTERM, On_Terminate) != SIG_ERR;
    (void)registered;
    real(renderer);
    if (Times().size() < Times().capacity())
        Times().push_back(Now());
}

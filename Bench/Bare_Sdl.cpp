// zizo-bare-sdl SECONDS: the floor for the real-time figures. It presents a
// 640x480 streaming texture the way the demo's display does (desktop full
// screen, or a window with ZIZO_WINDOWED set; letterboxed; vsync at 60 Hz,
// else a sleep to each deadline), filling it with a moving pattern and
// drawing nothing else.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Returns the monotonic clock as one count of nanoseconds, so 3 s and 5 ns gives 3000000005; being
// monotonic, deadlines built from it are not moved by changes to the wall clock.
int64_t Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    constexpr int Width = 640, Height = 480;
    // The frame period in whole nanoseconds, 16666666, truncated from the 60 Hz division.
    constexpr int64_t Period = 1'000'000'000 / 60;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "zizo-bare-sdl: %s\n", SDL_GetError());
        return 1;
    }
    const char* windowed_setting = std::getenv("ZIZO_WINDOWED");
    const bool windowed = windowed_setting && std::strcmp(windowed_setting, "1") == 0;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height,
                                          windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_DisplayMode mode;
    // Presents are paced by vsync only when display 0 reports 59 or 60 Hz; at any other rate the
    // loop sleeps to its own deadlines instead.
    const bool vsync = SDL_GetCurrentDisplayMode(0, &mode) == 0 && (mode.refresh_rate == 59 || mode.refresh_rate == 60);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, Width, Height)
                 : nullptr;
    if (!texture) {
        std::fprintf(stderr, "zizo-bare-sdl: %s\n", SDL_GetError());
        return 1;
    }
    // Static, so the 1.2 MB frame stays off the stack.
    static uint32_t frame[Width * Height];
    const int64_t end = Now() + int64_t(seconds * 1e9);
    int64_t deadline = Now();
    for (uint32_t n = 0; Now() < end; ++n) {
        SDL_Event event;
        // Events are drained and dropped, so the window keeps responding while nothing reacts to
        // them.
        while (SDL_PollEvent(&event)) {
        }
        for (int i = 0; i < Width * Height; ++i)
            frame[i] = 0xFF000000u | ((uint32_t(i) + n) & 0xFF) << 8;
        void* pixels;
        int pitch;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < Height; ++y)
                std::memcpy(static_cast<uint8_t*>(pixels) + y * pitch, frame + y * Width, Width * 4);
            SDL_UnlockTexture(texture);
        }
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        SDL_Rect place{0, 0, w, h};
        // The aspect ratios are compared in 64 bits. For a 1920x1080 output, 921600 > 691200, so
        // the width becomes 1080 * 640 / 480 = 1440 and x becomes 240.
        if (int64_t(w) * Height > int64_t(h) * Width)
            place.w = h * Width / Height;
        else
            place.h = w * Height / Width;
        place.x = (w - place.w) / 2;
        place.y = (h - place.h) / 2;
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &place);
        if (!vsync) {
            const int64_t start = Now();
            if (deadline > start) {
                timespec until{time_t(deadline / 1'000'000'000), long(deadline % 1'000'000'000)};
                // The deadline is absolute, so retrying after an interrupted sleep does not
                // lengthen the wait.
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
                }
            }
            // When a frame is late, the next deadline counts from now, so missed frames are not
            // made up in a burst.
            deadline = std::max(start, deadline) + Period;
        }
        SDL_RenderPresent(renderer);
    }
    SDL_Quit();
    return 0;
}

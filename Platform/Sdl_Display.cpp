/*
 * Shows a picture the caller writes into an SDL streaming texture, in the window given at
 * construction. The calls run in order: set_display_mode records size and depth,
 * create_primary_surface makes the renderer and back texture, lock_back_buffer and
 * unlock_back_buffer bracket each write, then flip presents. Unlocking, a new overlay or any event
 * on the window sets m_changed; flip draws only when it is set and the window is visible, and
 * otherwise just waits for the next frame. Frames are paced by vsync, or by Frame_Pacer's
 * deadlines when vsync is off or turns out to be ignored.
 */
#include "Sdl_Display.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Platform {

namespace {

// Only the exact value "16" forces 16 bits; any other value, or none, leaves 32 bits allowed.
bool Depth_16_Forced() {
    const char* depth = std::getenv("ZIZO_DEPTH");
    return depth && std::strcmp(depth, "16") == 0;
}

bool Display_Runs_At_60(SDL_Window* window) {
    SDL_DisplayMode mode;
    // A negative display index, which means the lookup failed, falls back to the first display; if
    // the mode cannot be read, the timer paces instead of vsync.
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window)), &mode) != 0)
        return false;
    // 59.94 Hz displays report 59 or 60.
    return mode.refresh_rate == 59 || mode.refresh_rate == 60;
}

}

int64_t Frame_Pacer::Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A signed 64-bit count of nanoseconds covers about 292 years, so the product cannot overflow
    // for any realistic uptime.
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void Frame_Pacer::wait() {
    int64_t start = Now();
    // m_deadline starts at 0, so the first call never sleeps and only sets the first deadline to
    // start + Period.
    if (m_deadline > start) {
        // An absolute high-resolution timer wakes within tens of microseconds
        // of the deadline, so no spinning is needed; a signal only restarts it.
        timespec until{time_t(m_deadline / 1'000'000'000), long(m_deadline % 1'000'000'000)};
        // clock_nanosleep returns an error number rather than setting errno; an interrupted sleep
        // is simply retried against the same absolute deadline.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
        }
    }
    // A late frame moves the deadline, so the next one still waits a period.
    m_deadline = std::max(start, m_deadline) + Period;
}

// The watch is handed this object, so it must be removed before the object goes, which the
// destructor does first.
Sdl_Display::Sdl_Display(SDL_Window* window) : m_window(window) { SDL_AddEventWatch(Watch_Window, this); }

Sdl_Display::~Sdl_Display() {
    SDL_DelEventWatch(Watch_Window, this);
    if (m_overlay)
        SDL_DestroyTexture(m_overlay);
    if (m_scaled)
        SDL_DestroyTexture(m_scaled);
    if (m_back)
        SDL_DestroyTexture(m_back);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
}

// The window system asks for the picture again when it has lost it (the
// window exposed, resized or shown again).
int Sdl_Display::Watch_Window(void* self, SDL_Event* event) {
    Sdl_Display& display = *static_cast<Sdl_Display*>(self);
    // Events for other windows are told apart by ID. Every event for this window counts, not only
    // exposures.
    if (event->type == SDL_WINDOWEVENT && display.m_window &&
        event->window.windowID == SDL_GetWindowID(display.m_window))
        display.m_changed = true;
    return 0;
}

int Sdl_Display::set_cooperative_level(Window window) {
    if (window)
        m_window = static_cast<SDL_Window*>(window);
    // 0 means success and 1 failure, as in the other methods here that return a status; a null
    // window keeps the current one.
    return m_window ? 0 : 1;
}

int Sdl_Display::set_display_mode(int width, int height, int bits) {
    // Only 16 and 32 bits are accepted. Returning 1 for 32 when ZIZO_DEPTH=16 is set leaves 16 as
    // the only depth that succeeds.
    if ((bits == 32 && Depth_16_Forced()) || (bits != 16 && bits != 32))
        return 1;
    m_width = width;
    m_height = height;
    m_bits = bits;
    return 0;
}

int Sdl_Display::create_primary_surface(int) {
    // set_display_mode must have succeeded first, since m_bits stays 0 until then; the back buffer
    // count is ignored.
    if (!m_window || m_bits == 0)
        return 1;
    m_vsync = Display_Runs_At_60(m_window);
    m_renderer = SDL_CreateRenderer(m_window, -1, m_vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!m_renderer)
        return 1;
    uint32_t format = m_bits == 32 ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB565;
    m_back = SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_STREAMING, m_width, m_height);
    if (!m_back)
        return 1;
    // The clear colour is what fills the bars around the picture.
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    return 0;
}

int Sdl_Display::find_back_buffer() { return m_back ? 0 : 1; }

int Sdl_Display::surface_bits() {
    uint32_t format = 0;
    if (!m_back || SDL_QueryTexture(m_back, &format, nullptr, nullptr, nullptr) != 0)
        return 0;
    return SDL_BITSPERPIXEL(format);
}

int Sdl_Display::lock_back_buffer(void** pixels, int* pitch) {
    // Only one lock at a time: a second lock fails until unlock_back_buffer is called.
    if (!m_back || m_locked || SDL_LockTexture(m_back, nullptr, pixels, pitch) != 0)
        return 1;
    m_locked = true;
    return 0;
}

int Sdl_Display::unlock_back_buffer() {
    if (!m_locked)
        return 1;
    SDL_UnlockTexture(m_back);
    m_locked = false;
    m_changed = true;
    return 0;
}

int Sdl_Display::flip() {
    if (!m_back || m_locked)
        return 1;
    if (!m_changed || SDL_GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) {
        m_pacer.wait();
        return 0;
    }
    // The flag is cleared before drawing, so a window event that arrives during the draw still
    // marks the next flip.
    m_changed = false;
    if (draw() != 0)
        return 1;
    // With vsync, SDL_RenderPresent waits for the display itself; without it, the sleep comes
    // before the present so frames appear at the deadlines.
    if (!m_vsync)
        m_pacer.wait();
    SDL_RenderPresent(m_renderer);
    ++m_presents;
    int64_t shown = Frame_Pacer::Now();
    if (m_vsync) {
        // Some drivers take the vsync request and ignore it: after a run of
        // flips that come too soon, the timer paces instead.
        m_quick_flips = shown - m_last_shown < Frame_Pacer::Period * 3 / 4 ? m_quick_flips + 1 : 0;
        if (m_quick_flips >= 10) {
            SDL_RenderSetVSync(m_renderer, 0);
            m_vsync = false;
        }
    }
    m_last_shown = shown;
    return 0;
}

int Sdl_Display::draw() {
    int output_width = 0, output_height = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &output_width, &output_height) != 0 || SDL_RenderClear(m_renderer) != 0)
        return 1;
    // The largest 4:3 picture that fits, centred between black bars.
    SDL_Rect place{0, 0, output_width, output_height};
    // Compares the aspect ratios by cross-multiplying in 64 bits. For 1920x1080 output and a
    // 640x480 picture, 921,600 > 691,200, so the width becomes 1080*640/480 = 1440 and x =
    // (1920-1440)/2 = 240.
    if (int64_t(output_width) * m_height > int64_t(output_height) * m_width)
        place.w = int(int64_t(output_height) * m_width / m_height);
    else
        place.h = int(int64_t(output_width) * m_height / m_width);
    place.x = (output_width - place.w) / 2;
    place.y = (output_height - place.h) / 2;
    if (draw_picture(place, output_width, output_height) != 0)
        return 1;
    return draw_overlay(place);
}

int Sdl_Display::draw_picture(const SDL_Rect& place, int output_width, int output_height) {
    // For a 1440x1080 place and a 640x480 picture, factor = min(3, 2) = 2. Since 1440 is not 1280,
    // the picture goes through a 1280x960 nearest-neighbour target and is then smoothed up to
    // 1440x1080.
    int factor = std::min(output_width / m_width, output_height / m_height);
    if (factor >= 1 && place.w == factor * m_width) {
        SDL_SetTextureScaleMode(m_back, SDL_ScaleModeNearest);
        return SDL_RenderCopy(m_renderer, m_back, nullptr, &place);
    }
    // At factor 1 without an exact fit, or without render-target support, the back buffer is
    // smoothed straight to the place.
    SDL_Texture* scaled = factor >= 2 ? scaled_target(factor) : nullptr;
    if (!scaled) {
        SDL_SetTextureScaleMode(m_back, SDL_ScaleModeLinear);
        return SDL_RenderCopy(m_renderer, m_back, nullptr, &place);
    }
    SDL_SetTextureScaleMode(m_back, SDL_ScaleModeNearest);
    if (SDL_SetRenderTarget(m_renderer, scaled) != 0 || SDL_RenderCopy(m_renderer, m_back, nullptr, nullptr) != 0 ||
        SDL_SetRenderTarget(m_renderer, nullptr) != 0)
        return 1;
    return SDL_RenderCopy(m_renderer, scaled, nullptr, &place);
}

// Only the pointer is kept; the pixels are uploaded at each drawn flip. A new size or null pixels
// drops the old texture, so it is rebuilt at the right size.
void Sdl_Display::set_overlay(const uint32_t* pixels, int width, int height, int x, int y) {
    m_changed = true;
    if (m_overlay && (width != m_overlay_width || height != m_overlay_height || !pixels)) {
        SDL_DestroyTexture(m_overlay);
        m_overlay = nullptr;
    }
    m_overlay_pixels = pixels;
    m_overlay_width = width;
    m_overlay_height = height;
    m_overlay_x = x;
    m_overlay_y = y;
}

int Sdl_Display::draw_overlay(const SDL_Rect& place) {
    // Null pixels hide the overlay, and the zero check guards the divisions below.
    if (!m_overlay_pixels || m_width == 0 || m_height == 0)
        return 0;
    if (!m_overlay) {
        m_overlay = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      m_overlay_width, m_overlay_height);
        if (!m_overlay)
            return 1;
        SDL_SetTextureBlendMode(m_overlay, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(m_overlay, SDL_ScaleModeNearest);
    }
    if (SDL_UpdateTexture(m_overlay, nullptr, m_overlay_pixels, m_overlay_width * 4) != 0)
        return 1;
    // Scaled with the picture, so that it covers the same part of it.
    SDL_Rect over{place.x + m_overlay_x * place.w / m_width, place.y + m_overlay_y * place.h / m_height,
                  m_overlay_width * place.w / m_width, m_overlay_height * place.h / m_height};
    return SDL_RenderCopy(m_renderer, m_overlay, nullptr, &over);
}

SDL_Texture* Sdl_Display::scaled_target(int factor) {
    // A failed creation is cached as well, null under the new factor, so it is not retried until
    // the factor changes.
    if (factor == m_scaled_factor)
        return m_scaled;
    if (m_scaled)
        SDL_DestroyTexture(m_scaled);
    m_scaled = nullptr;
    m_scaled_factor = factor;
    if (SDL_RenderTargetSupported(m_renderer)) {
        m_scaled = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     factor * m_width, factor * m_height);
        if (m_scaled)
            SDL_SetTextureScaleMode(m_scaled, SDL_ScaleModeLinear);
    }
    return m_scaled;
}

}

#pragma once

// The display of the real program: the back buffer is an SDL streaming
// texture (ARGB8888, or RGB565 when 32 bits are refused; ZIZO_DEPTH=16
// refuses them), shown in the window with its 4:3 shape kept and black bars:
// whole-number nearest-neighbour scaling as far as it fits, smooth scaling
// only for the remainder. Flips are paced to 60 a second: by vsync where the
// display runs at 60 Hz, by a sleep to the deadline otherwise, never faster.
// A flip with nothing new to show (no frame, no new overlay, the window not
// exposed since) or nowhere to show it (the window hidden or minimised) is
// only paced: a paused or hidden player does no drawing.

#include "Platform.h"

#include <atomic>
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
union SDL_Event;

namespace Platform {

// Deadlines of a steady frame rate on the monotonic clock, in nanoseconds.
class Frame_Pacer {
public:
    static constexpr int64_t Period = 1'000'000'000 / 60;

    // Sleeps until the next frame is due. A late frame moves the deadlines on, so the interval to the
    // next one is still a whole period.
    void wait();
    static int64_t Now();

private:
    int64_t m_deadline = 0;
};

class Sdl_Display : public Display {
public:
    explicit Sdl_Display(SDL_Window* window);
    ~Sdl_Display() override;

    int set_cooperative_level(Window window) override;
    int set_display_mode(int width, int height, int bits) override;
    int create_primary_surface(int back_buffer_count) override;
    int find_back_buffer() override;
    int surface_bits() override;
    int lock_back_buffer(void** pixels, int* pitch) override;
    int unlock_back_buffer() override;
    int flip() override;
    void set_overlay(const uint32_t* pixels, int width, int height, int x, int y) override;

    bool vsync() const { return m_vsync; }
    uint64_t presents() const { return m_presents; }

private:
    static int Watch_Window(void* self, SDL_Event* event);
    int draw();
    int draw_picture(const SDL_Rect& place, int output_width, int output_height);
    int draw_overlay(const SDL_Rect& place);
    SDL_Texture* scaled_target(int factor);

    SDL_Window* m_window;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_back = nullptr;
    SDL_Texture* m_scaled = nullptr; // the back buffer at a whole-number scale
    SDL_Texture* m_overlay = nullptr;
    const uint32_t* m_overlay_pixels = nullptr;
    int m_overlay_width = 0, m_overlay_height = 0, m_overlay_x = 0, m_overlay_y = 0;
    int m_scaled_factor = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bits = 0;
    bool m_locked = false;
    bool m_vsync = false;
    std::atomic<bool> m_changed{true}; // since the last present
    uint64_t m_presents = 0;
    int m_quick_flips = 0; // vsync flips in a row that came too soon
    int64_t m_last_shown = 0;
    Frame_Pacer m_pacer;
};

}

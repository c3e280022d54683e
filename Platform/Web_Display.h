#pragma once

// The display of the show in a web browser: the back buffer is memory, and a
// flip hands the frame to the page's canvas as RGBA, then waits for the
// page's next 60 Hz animation frame (the program yields to the browser there,
// through emscripten's asyncify). Only the 32-bit mode is offered. When the
// page asks for the gentle mode, the back buffer is calmed before it is shown.

#include "Gentle_Filter.h"
#include "Platform.h"

#include <optional>
#include <vector>

namespace Platform {

class Web_Backend;

class Web_Display : public Display {
public:
    explicit Web_Display(Web_Backend& owner);

    int set_cooperative_level(Window window) override;
    int set_display_mode(int width, int height, int bits) override;
    int create_primary_surface(int back_buffer_count) override;
    int find_back_buffer() override;
    int surface_bits() override;
    int lock_back_buffer(void** pixels, int* pitch) override;
    int unlock_back_buffer() override;
    int flip() override;

private:
    Web_Backend& m_owner;
    int m_width = 0;
    int m_height = 0;
    bool m_locked = false;
    std::vector<uint32_t> m_back; // 0xAARRGGBB, as the demo draws
    std::vector<uint32_t> m_shown; // the same pixels as the canvas takes them
    std::optional<Gentle_Filter> m_gentle;
};

}

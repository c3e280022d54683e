#include "Web_Display.h"

#include "Web_Backend.h"

#include <emscripten.h>

namespace Platform {

namespace {

EM_JS(void, Web_Show_Frame, (const uint32_t* rgba, int width, int height),
      { Module.page.show_frame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
EM_ASYNC_JS(void, Web_Wait_Frame, (), { await Module.page.wait_frame(); });
EM_JS(int, Web_Gentle, (), { return Module.page.gentle ? 1 : 0; });

constexpr int Frames_Per_Second = 60; // the page's animation frames

}

Web_Display::Web_Display(Web_Backend& owner) : m_owner(owner) {}

int Web_Display::set_cooperative_level(Window) { return 0; }

int Web_Display::set_display_mode(int width, int height, int bits) {
    if (bits != 32 || width <= 0 || height <= 0)
        return 1;
    m_width = width;
    m_height = height;
    return 0;
}

int Web_Display::create_primary_surface(int) {
    if (m_width == 0)
        return 1;
    m_back.assign(size_t(m_width) * m_height, 0);
    m_shown.assign(m_back.size(), 0);
    return 0;
}

int Web_Display::find_back_buffer() { return m_back.empty() ? 1 : 0; }

int Web_Display::surface_bits() { return m_back.empty() ? 0 : 32; }

int Web_Display::lock_back_buffer(void** pixels, int* pitch) {
    if (m_back.empty() || m_locked)
        return 1;
    m_locked = true;
    *pixels = m_back.data();
    *pitch = m_width * 4;
    return 0;
}

int Web_Display::unlock_back_buffer() {
    if (!m_locked)
        return 1;
    m_locked = false;
    return 0;
}

int Web_Display::flip() {
    if (m_back.empty() || m_locked)
        return 1;
    // As on the desktop, the gentle mode starts from the first frame shown,
    // and the page's address turns it on or off at any frame. Its filter is
    // made here rather than with the display, as a restored snapshot brings
    // back the display of a run that may have been asked otherwise.
    if (m_owner.running_unshown() || !Web_Gentle())
        m_gentle.reset();
    else if (!m_gentle)
        m_gentle.emplace(Frames_Per_Second);
    if (m_gentle)
        m_gentle->frame(reinterpret_cast<uint8_t*>(m_back.data()), m_width, m_height, m_width * 4);
    // Canvas pixels are the bytes R, G, B, A; the frame's top byte is not
    // meant as opacity, so every pixel is made opaque.
    if (!m_owner.frame_hidden()) {
        for (size_t i = 0; i < m_back.size(); ++i) {
            uint32_t p = m_back[i];
            m_shown[i] = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        }
        Web_Show_Frame(m_shown.data(), m_width, m_height);
    }
    Web_Wait_Frame();
    m_owner.frame_presented(m_back.data(), m_width, m_height);
    return 0;
}

}

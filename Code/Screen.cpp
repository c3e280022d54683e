/*
 * Keeps the frame in memory as one 32-bit word per pixel and, once a frame, copies it to the
 * display's back buffer before flipping, converting to 16 bits when the display runs at that
 * depth. begin_frame clears or darkens the last frame before the scenes draw, present shows it,
 * and every pass splits the rows with Bands::Run_In_Bands.
 */
#include "Screen.h"

#include "Bands.h"

#include <algorithm>
#include <cstring>

Screen::~Screen() {}

DDraw_Screen::DDraw_Screen(Platform::Instance, Platform::Window window, int width, int height, int bits)
    : m_window(window), m_width(width), m_height(height), m_bits(bits), m_bytes(bits / 8) {
    m_display = Platform::Current_Backend().create_display();
    m_display->set_cooperative_level(m_window);
    m_bits = 32;
    m_bytes = 4;
    // 32 bits are tried first; a nonzero result means the mode was refused, and the screen falls
    // back to 16.
    if (m_display->set_display_mode(640, 480, 32) != 0) {
        m_display->set_display_mode(640, 480, 16);
        m_bits = 16;
        m_bytes = 2;
    }
    m_display->create_primary_surface(1);
    m_display->find_back_buffer();
    Platform::Current_Backend().show_cursor(false);
    int surface_bits = m_display->surface_bits();
    // The surface's own depth has the last word; when it reports 0, the bits passed in are used.
    m_bits = surface_bits != 0 ? surface_bits : bits;
    if (m_bits == 16)
        m_bytes = 2;
    else if (m_bits == 32)
        m_bytes = 4;
    // The memory frame is 32 bits per pixel whatever the display's depth, and the () zero-fills
    // it.
    m_buffer.reset(new uint32_t[size_t(m_width) * m_height]());
}

DDraw_Screen::~DDraw_Screen() {}

// Every pass over the frame goes in the same bands of rows as the scenes'
// drawing, so that each thread keeps finding its rows in its own cache.
void DDraw_Screen::begin_frame(int mode) {
    uint32_t* const buffer = m_buffer.get();
    const size_t width = size_t(m_width);
    if (mode == 1) {
        Bands::Run_In_Bands(m_height, [&](int first, int last) {
            std::memset(buffer + first * width, 0, (last - first) * width * 4);
        });
    } else if (mode == 2) {
        // Halving every byte of a word at once: shift, then drop the bit that
        // crossed in from the byte above.
        Bands::Run_In_Bands(m_height, [&](int first, int last) {
            // For example, 0x0001FF00 shifts to 0x0000FF80 and masks to 0x00007F00: the 0x01 byte
            // becomes 0 and the 0xFF byte becomes 0x7F.
            for (size_t i = first * width; i < last * width; ++i)
                buffer[i] = (buffer[i] >> 1) & 0x7F7F7F7F;
        });
    }
}

int DDraw_Screen::present() {
    void* surface = nullptr;
    int pitch = 0;
    int result = m_display->lock_back_buffer(&surface, &pitch);
    // When the lock fails, nothing is copied or flipped, and the caller gets the display's result.
    if (result != 0)
        return result;
    uint8_t* rows = static_cast<uint8_t*>(surface);
    const uint32_t* const buffer = m_buffer.get();
    const int width = m_width;
    if (m_bits == 32) {
        Bands::Run_In_Bands(m_height, [&](int first, int last) {
            // Rows are copied one at a time because the surface's pitch may exceed the width in
            // bytes.
            for (int y = first; y < last; ++y)
                std::memcpy(rows + size_t(y) * pitch, buffer + size_t(y) * width, size_t(width) * 4);
        });
    } else if (m_bits == 16) {
        Bands::Run_In_Bands(m_height, [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                const uint32_t* source = buffer + size_t(y) * width;
                uint8_t* row = rows + size_t(y) * pitch;
                for (int x = 0; x < width; ++x) {
                    uint32_t p = source[x];
                    // Keeps the top 5 bits of bits 16-23, the top 6 of bits 8-15 and the top 5 of
                    // bits 0-7, so 0x00FF8040 becomes 0xF800 | 0x0400 | 0x0008 = 0xFC08.
                    uint16_t value = uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
                    std::memcpy(row + 2 * x, &value, 2);
                }
            }
        });
    }
    m_display->unlock_back_buffer();
    return m_display->flip();
}

uint32_t* DDraw_Screen::pixels() { return m_buffer.get(); }

int DDraw_Screen::width() { return m_width; }

int DDraw_Screen::height() { return m_height; }

// The scenes draw into the 32-bit memory frame rather than the surface, so this is 32 even on a
// 16-bit display.
int DDraw_Screen::bits_per_pixel() { return 32; }

int DDraw_Screen::bytes_per_pixel() { return 4; }

void DDraw_Screen::clear() {
    uint32_t* const buffer = m_buffer.get();
    const size_t width = size_t(m_width);
    Bands::Run_In_Bands(m_height, [&](int first, int last) {
        std::fill(buffer + first * width, buffer + last * width, 0u);
    });
}

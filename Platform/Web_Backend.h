#pragma once

// The backend of the show in a web browser (built with emscripten only): the
// page's key events turned into the window messages the demo pumps,
// performance.now() for the clock, the canvas display of Web_Display and the
// WebAudio sound of Web_Sound. Everything the browser does lives in the page's
// script (Tools/Web/page.js), reached through Module.page.
//
// In the page's exact mode, for comparing with zizo-capture, the clock
// advances by exactly one frame period at every flip and the music position
// follows the frames, as in the virtual backend.

#include "Platform.h"
#include "Web_Sound.h"

#include <deque>

namespace Platform {

class Web_Backend : public Backend {
public:
    Web_Backend();

    Window create_window(const char* class_name, const char* title, int width, int height,
                         Window_Proc proc) override;
    void show_window(Window window) override;
    bool peek_message(Message* message) override;
    int get_message(Message* message) override;
    void translate_message(const Message* message) override;
    intptr_t dispatch_message(const Message* message) override;
    intptr_t default_window_proc(Window window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) override;
    int16_t async_key_state(int key) override;
    void post_quit_message(int code) override;
    void show_cursor(bool show) override;
    uint32_t milliseconds() override;
    std::unique_ptr<Display> create_display() override;
    Sound& sound() override;

    // The display calls this once a frame has been shown.
    void frame_presented();

private:
    void pump_keys();
    void post(uint32_t message, uintptr_t wparam);

    bool m_exact;
    Window_Proc m_proc = nullptr;
    std::deque<Message> m_messages;
    bool m_escape_down = false;
    bool m_escape_pressed = false;
    uint64_t m_frames = 0;
    Web_Sound m_sound;
    char m_window_token = 0;
};

}

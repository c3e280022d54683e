#pragma once

// The backend of the show in a web browser (built with emscripten only): the
// page's key events turned into the window messages the demo pumps,
// performance.now() for the clock, the canvas display of Web_Display and the
// WebAudio sound of Web_Sound. Everything the browser does lives in the page's
// script (Tools/Web/page.js), reached through Module.page.
//
// In the page's exact mode, for comparing with zizo-capture, the clock
// advances by exactly one frame period at every flip and the music position
// follows the frames, as in the virtual backend; every frame goes to the page
// as a line of the show's record (the order and row heard at the frame's
// pump, the scene, the hash of the picture); in real time only the first
// frame shown at a start elsewhere does.
//
// A start at ORDER:ROW runs the show as exact mode does, unshown and as fast
// as the browser lets it, up to the first frame drawn while that row plays;
// the real clock (carrying the stepped time on) and the music from that row
// then take over. The page is told the row playing at every shown frame, so
// that its address and controls follow the show.

#include "Platform.h"
#include "Show_Position.h"
#include "Web_Sound.h"

#include <deque>

namespace Platform {

class Web_Backend : public Backend {
public:
    // The scene the frame loop chooses now, given the one it chose last; the
    // record follows it as the capture does.
    using Scene_Of = int (*)(int current_slot);

    explicit Web_Backend(Scene_Of scene_of);
    ~Web_Backend() override;

    // Before the show starts: where it is first shown.
    void start_at(Show_Position start);
    // While the show runs unshown to its start, with the music playing.
    bool frame_hidden() const { return m_fast && m_sound.playing(); }
    // While the show runs unshown to its start, in either mode.
    bool running_unshown() const { return m_fast; }
    // The page has restored a snapshot taken while running unshown to an
    // earlier start.
    void restored(Show_Position start);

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

    // The display calls this once a frame has been shown; `pixels` are the
    // frame as the demo drew it.
    void frame_presented(const uint32_t* pixels, int width, int height);

private:
    void pump_keys();
    void post(uint32_t message, uintptr_t wparam);
    void hand_over();

    bool m_exact;
    bool m_fast = false;
    bool m_record_due = false; // the first frame shown at a start elsewhere
    Show_Position m_start;
    // The real clock: this reading at that time of the page's clock; the
    // first reading sets it.
    bool m_clock_due = true;
    uint32_t m_clock_base = 0;
    double m_clock_since = 0;
    uint32_t m_shown_position = 0xFFFFFFFF; // the row the page was last told of
    Scene_Of m_scene_of;
    // Exact mode: what the last pump saw, for the record; -1 before the
    // first (the letterbox picture is shown before the loop starts).
    int m_heard_order = -1;
    int m_heard_row = -1;
    int m_slot = -1;
    int m_chosen_slot = 0;
    Window_Proc m_proc = nullptr;
    std::deque<Message> m_messages;
    bool m_escape_down = false;
    bool m_escape_pressed = false;
    uint64_t m_frames = 0;
    Web_Sound m_sound;
    char m_window_token = 0;
};

}

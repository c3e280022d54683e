#pragma once

// The backend of the player that `zizo` is: it stands in front of the real
// backend (the target) and adds what watching needs.
//
// - A start at ORDER:ROW: the show first runs on a virtual backend, silently
//   and as fast as it can, frame by frame as the capture runs it, up to the
//   first frame drawn while that row plays; the target then takes over the
//   display, the clock (carrying the virtual time on) and the module at the
//   sample it has reached.
// - Keys, seen where the window messages reach the default window procedure:
//   Space pauses and resumes, Right and Left ask for a start one order on or
//   back, Home for a start from the beginning, F1 shows the overlay. Right
//   and Left count from where the show is going: a jump already asked, else
//   the row a fast-forward heads for, else the row playing; Right at the last
//   order says so on the overlay and does nothing. A pause holds inside the
//   flip: messages are pumped, the last picture stays on screen (shown again
//   only when it changes), the clock and the sound stop. The scenes keep
//   state for the life of the process, so a jump ends the show with a quit
//   and leaves it to the caller to start afresh from jump().
// - During a fast-forward the window keeps a picture (the one the caller
//   hands over, else the first the show draws) with a progress bar over it;
//   the picture shown as a jump ends the show is kept for the next start.
// - The photosensitivity warning, when asked for: laid over the letterbox
//   picture, which stays on screen until a key is pressed or a while has
//   passed; the show is loaded and started after it, so nothing of it moves.
// - The overlay: what plays, the scene, the frame rate and times (the
//   thread's processor time, so the present counts and the wait for the
//   next frame does not), the sound's lead on the picture and the processor
//   load, laid over the shown picture by the display, never drawn into the
//   back buffer. Figures read "—" until a second of frames has given them.

// - The gentle mode (G, or G during the warning): the picture in the
//   target's back buffer is calmed where it flashes (Gentle_Filter) after
//   the show has copied it there, so the show's own frame buffer never sees it.

#include "Gentle_Filter.h"
#include "Held_Picture.h"
#include "Platform.h"
#include "Show_Position.h"
#include "Virtual_Backend.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

using ::Show_Position;

// The frame loop's scene slot for the order it reads, given the current slot.
using Scene_Of = std::function<int(int order, int current_slot)>;

class Watch_Backend;

class Watch_Display : public Display {
public:
    Watch_Display(Watch_Backend& owner, std::unique_ptr<Display> fast, std::unique_ptr<Display> target);
    ~Watch_Display() override;

    int set_cooperative_level(Window window) override;
    int set_display_mode(int width, int height, int bits) override;
    int create_primary_surface(int back_buffer_count) override;
    int find_back_buffer() override;
    int surface_bits() override;
    int lock_back_buffer(void** pixels, int* pitch) override;
    int unlock_back_buffer() override;
    int flip() override;
    void set_overlay(const uint32_t* pixels, int width, int height, int x, int y) override;

private:
    friend class Watch_Backend;
    Display& current();

    Watch_Backend& m_owner;
    std::unique_ptr<Display> m_fast; // null once the target has taken over
    std::unique_ptr<Display> m_target;
    int m_width = 0, m_height = 0, m_bits = 0;
    uint8_t* m_locked = nullptr; // the target's back buffer while it is locked
    int m_locked_pitch = 0;
    std::optional<Gentle_Filter> m_gentle; // while the gentle mode is on
};

class Watch_Sound : public Sound {
public:
    explicit Watch_Sound(Watch_Backend& owner) : m_owner(owner) {}

    bool init(int device, int frequency, Window window) override;
    void set_volume(int volume) override;
    void start() override;
    uint32_t load_module(const char* file_name, std::string* reason) override;
    bool play(uint32_t module) override;
    void stop_channel(uint32_t module) override;
    uint32_t position(uint32_t module) override;
    uint32_t set_sync(uint32_t module, uint32_t type, uint32_t parameter, Sync_Proc proc,
                      void* user) override;
    bool play_from(uint32_t module, uint32_t position, uint32_t flags, bool reset) override;
    void stop_device() override;
    void free_module(uint32_t module) override;
    void free_device() override;
    std::unique_ptr<Module_Player> release_player() override;
    void adopt_player(std::unique_ptr<Module_Player>&& player) override;
    uint64_t heard_sample() override;
    bool output_lost() override;

private:
    friend class Watch_Backend;
    Sound& current();

    Watch_Backend& m_owner;
    uint32_t m_module = 0;
    bool m_playing = false;
};

class Watch_Backend : public Backend {
public:
    // `progress`, when not null, gets the fast-forward's progress line.
    Watch_Backend(Backend& target, Show_Position start, Scene_Of scene_of, std::FILE* progress);
    ~Watch_Backend() override;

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

    // Where a key asked the show to start again; the show has been sent a quit.
    std::optional<Show_Position> jump() const { return m_jump; }
    // The last picture shown after the jump was asked (in a fast-forward,
    // the picture it holds), to keep on screen through the next start's
    // fast-forward; empty before.
    const Held_Picture& last_picture() const { return fast_forwarding() ? m_held_picture : m_last_picture; }
    void hold_picture(Held_Picture picture) { m_held_picture = std::move(picture); }
    bool fast_forwarding() const { return m_fast != nullptr; }
    bool paused() const { return m_paused; }
    bool overlay_shown() const { return m_overlay_on; }
    // What is laid over the picture now, a line each; empty for nothing.
    const std::string& laid_text() const { return m_overlay_text; }
    void show_overlay(bool on);
    bool gentle() const { return m_gentle; }
    void set_gentle(bool on) { m_gentle = on; }
    // Holds the letterbox picture under the warning; a start elsewhere has
    // no letterbox picture to hold.
    void warn_before_show() { m_warning_due = true; }

private:
    friend class Watch_Display;
    friend class Watch_Sound;
    using Clock = std::chrono::steady_clock;

    Show_Position playing();
    void fast_flip_done();
    void hand_over();
    void report_progress(bool done);
    void track_scene();
    void target_flip_coming(Display& display);
    void target_flip_done(Display& display);
    void hold(Display& display);
    void seek(int orders);
    void ask_jump(int order);
    void measure();
    void count_frame();
    void restart_figures();
    void show_progress(Display& target);
    void lay_box(Display& display, const std::vector<std::string>& lines, int x, int y);
    void draw_overlay(Display& display);
    void draw_warning(Display& display);
    void wait_on_warning(Display& display);

    Backend& m_target;
    std::unique_ptr<Virtual_Backend> m_fast; // the show before the target takes over
    bool m_fast_ended = false;               // its module ended before the start row
    Show_Position m_start;
    Scene_Of m_scene_of;
    std::FILE* m_progress;
    bool m_progress_terminal = false;
    Clock::time_point m_fast_since{};
    Clock::time_point m_progress_drawn{};
    Clock::time_point m_progress_shown{};
    bool m_progress_picture = false; // the window's picture is in place
    Held_Picture m_held_picture;
    Held_Picture m_last_picture;
    Watch_Sound m_sound;
    Watch_Display* m_display = nullptr;
    uint32_t m_clock_offset = 0; // added to the target's clock
    uint32_t m_frame_clock = 0;  // the clock's last reading: the time of the frame being made
    bool m_paused = false;
    std::optional<Show_Position> m_jump;
    int m_slot = 0;

    bool m_gentle = false;
    bool m_warning_due = false;
    std::vector<uint32_t> m_warning;

    // A word the overlay says for a while, overlay shown or not.
    const char* m_notice = nullptr;
    Clock::time_point m_notice_until{};

    // The overlay's figures, over spans of a second; what is laid over the
    // picture is laid again only when its text changes.
    bool m_overlay_on = false;
    std::vector<uint32_t> m_overlay;
    std::string m_overlay_text;
    double m_frame_cpu = 0;   // the thread's processor seconds at the frame's start
    double m_present_cpu = 0; // and at its present's
    bool m_frame_made = false;
    bool m_span_open = false;
    Clock::time_point m_span_start{};
    double m_span_cpu = 0;
    int m_span_frames = 0;
    double m_span_draw = 0, m_span_present = 0;
    std::optional<double> m_fps, m_draw_ms, m_present_ms, m_cpu_percent;
    double m_sound_lead_ms = 0;
    std::optional<double> m_sound_base_ms;
};

}

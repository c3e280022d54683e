#include "Watch_Backend.h"

#include "Flash_Warning.h"
#include "Module_Player.h"
#include "Overlay_Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int Overlay_Width = 26 * Glyph_Advance * Glyph_Scale + 12;
constexpr int Overlay_Lines = 7;
constexpr int Overlay_Height = Overlay_Lines * Line_Height + 8;
constexpr int Overlay_X = 8, Overlay_Y = 8;
constexpr uint32_t Overlay_Back = 0xB0000000, Overlay_Ink = 0xFFFFFFFF;
constexpr uint32_t Warning_Back = 0xE0000000, Warning_Title = 0xFFFFD040;
constexpr int Show_Width = 640, Show_Height = 480;
constexpr int Frames_Per_Second = 60; // the target's pacing
constexpr auto Progress_Interval = std::chrono::milliseconds(100);
constexpr auto Measure_Span = std::chrono::milliseconds(500);

Show_Position From_Word(uint32_t word) { return Show_Position{int(word & 0xFFFF), int(word >> 16)}; }

double Process_Cpu_Seconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

template <class Duration> double Milliseconds(Duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

}

// ---- Display: the virtual one while fast-forwarding, then the target's.

Watch_Display::Watch_Display(Watch_Backend& owner, std::unique_ptr<Display> fast, std::unique_ptr<Display> target)
    : m_owner(owner), m_fast(std::move(fast)), m_target(std::move(target)) {
    m_owner.m_display = this;
}

Watch_Display::~Watch_Display() {
    if (m_owner.m_display == this)
        m_owner.m_display = nullptr;
}

Display& Watch_Display::current() { return m_owner.fast_forwarding() && m_fast ? *m_fast : *m_target; }

int Watch_Display::set_cooperative_level(Window window) {
    if (m_fast)
        m_fast->set_cooperative_level(window);
    return m_target->set_cooperative_level(window);
}

int Watch_Display::set_display_mode(int width, int height, int bits) {
    // The gentle mode calms 32-bit pictures only; a viewer who asked for it
    // is better told than shown the flashes.
    if (m_owner.m_gentle && bits != 32) {
        std::fprintf(stderr, "zizo: the gentle mode needs the display's 32-bit mode, which it refused\n");
        return 1;
    }
    // The fast-forward draws at the depth the target takes.
    int result = m_target->set_display_mode(width, height, bits);
    if (m_fast && result == 0)
        m_fast->set_display_mode(width, height, bits);
    if (result == 0) {
        m_width = width;
        m_height = height;
        m_bits = bits;
    }
    return result;
}

int Watch_Display::create_primary_surface(int back_buffer_count) {
    if (m_fast)
        m_fast->create_primary_surface(back_buffer_count);
    return m_target->create_primary_surface(back_buffer_count);
}

int Watch_Display::find_back_buffer() {
    if (m_fast)
        m_fast->find_back_buffer();
    return m_target->find_back_buffer();
}

int Watch_Display::surface_bits() { return m_target->surface_bits(); }

int Watch_Display::lock_back_buffer(void** pixels, int* pitch) {
    m_owner.m_present_start = Watch_Backend::Clock::now();
    const int result = current().lock_back_buffer(pixels, pitch);
    m_locked = nullptr;
    if (result == 0 && &current() == m_target.get()) {
        m_locked = static_cast<uint8_t*>(*pixels);
        m_locked_pitch = *pitch;
    }
    return result;
}

int Watch_Display::unlock_back_buffer() {
    if (m_owner.m_gentle && m_bits != 32) {
        std::fprintf(stderr, "zizo: the gentle mode needs the display's 32-bit mode; this display runs at %d bits\n",
                     m_bits);
        m_owner.m_gentle = false;
    }
    // Turned on, the mode starts from the picture it first sees.
    if (!m_owner.m_gentle)
        m_gentle.reset();
    else if (!m_gentle)
        m_gentle.emplace(Frames_Per_Second);
    if (m_locked && m_gentle)
        m_gentle->frame(m_locked, m_width, m_height, m_locked_pitch);
    m_locked = nullptr;
    return current().unlock_back_buffer();
}

int Watch_Display::flip() {
    if (m_owner.fast_forwarding() && m_fast) {
        int result = m_fast->flip();
        m_owner.fast_flip_done();
        return result;
    }
    m_owner.target_flip_coming(*m_target);
    int result = m_target->flip();
    m_owner.target_flip_done(*m_target);
    return result;
}

void Watch_Display::set_overlay(const uint32_t* pixels, int width, int height, int x, int y) {
    m_target->set_overlay(pixels, width, height, x, y);
}

// ---- Sound: the module plays on the virtual device, then on the target's.

Sound& Watch_Sound::current() {
    return m_owner.fast_forwarding() ? m_owner.m_fast->sound() : m_owner.m_target.sound();
}

bool Watch_Sound::init(int device, int frequency, Window window) {
    if (m_owner.fast_forwarding())
        m_owner.m_fast->sound().init(device, frequency, window);
    return m_owner.m_target.sound().init(device, frequency, window);
}

void Watch_Sound::set_volume(int volume) { m_owner.m_target.sound().set_volume(volume); }

void Watch_Sound::start() { m_owner.m_target.sound().start(); }

uint32_t Watch_Sound::load_module(const char* file_name, std::string* reason) {
    m_module = m_owner.m_target.sound().load_module(file_name, reason);
    if (m_module != 0 && m_owner.fast_forwarding() &&
        m_owner.m_fast->sound().load_module(file_name, reason) != m_module)
        m_module = 0;
    return m_module;
}

bool Watch_Sound::play(uint32_t module) {
    m_playing = current().play(module);
    return m_playing;
}

void Watch_Sound::stop_channel(uint32_t module) {
    m_playing = false;
    current().stop_channel(module);
}

uint32_t Watch_Sound::position(uint32_t module) { return current().position(module); }

uint32_t Watch_Sound::set_sync(uint32_t module, uint32_t type, uint32_t parameter, Sync_Proc proc, void* user) {
    return current().set_sync(module, type, parameter, proc, user);
}

bool Watch_Sound::play_from(uint32_t module, uint32_t position, uint32_t flags, bool reset) {
    m_playing = current().play_from(module, position, flags, reset);
    return m_playing;
}

void Watch_Sound::stop_device() { m_owner.m_target.sound().stop_device(); }

void Watch_Sound::free_module(uint32_t module) {
    if (m_owner.fast_forwarding())
        m_owner.m_fast->sound().free_module(module);
    m_owner.m_target.sound().free_module(module);
}

void Watch_Sound::free_device() {
    if (m_owner.fast_forwarding())
        m_owner.m_fast->sound().free_device();
    m_owner.m_target.sound().free_device();
}

std::unique_ptr<Module_Player> Watch_Sound::release_player() { return current().release_player(); }

void Watch_Sound::adopt_player(std::unique_ptr<Module_Player>&& player) { current().adopt_player(std::move(player)); }

uint64_t Watch_Sound::heard_sample() { return current().heard_sample(); }

// ---- The backend.

Watch_Backend::Watch_Backend(Backend& target, Show_Position start, Scene_Of scene_of, std::FILE* progress)
    : m_target(target), m_start(start), m_scene_of(std::move(scene_of)), m_progress(progress), m_sound(*this) {
    if (Show_Position{} < start) {
        m_fast = std::make_unique<Virtual_Backend>();
        // A module that ends before the start row would keep the fast-forward
        // going for ever: the show goes on in real time where it ended.
        m_fast->virtual_sound().on_module_end = [this](int order, int row) {
            m_fast_ended = true;
            if (m_target.sound().on_module_end)
                m_target.sound().on_module_end(order, row);
        };
        m_fast_since = Clock::now();
        m_progress_terminal = m_progress && ::isatty(::fileno(m_progress));
        report_progress(false);
    }
    m_span_start = Clock::now();
    m_span_cpu = Process_Cpu_Seconds();
}

Watch_Backend::~Watch_Backend() {}

Window Watch_Backend::create_window(const char* class_name, const char* title, int width, int height,
                                    Window_Proc proc) {
    return m_target.create_window(class_name, title, width, height, proc);
}

void Watch_Backend::show_window(Window window) { m_target.show_window(window); }

bool Watch_Backend::peek_message(Message* message) {
    // The pump peeks once a frame, after the clock's reading, before the scene draws.
    m_frame_start = Clock::now();
    return m_target.peek_message(message);
}

int Watch_Backend::get_message(Message* message) { return m_target.get_message(message); }

void Watch_Backend::translate_message(const Message* message) { m_target.translate_message(message); }

intptr_t Watch_Backend::dispatch_message(const Message* message) { return m_target.dispatch_message(message); }

intptr_t Watch_Backend::default_window_proc(Window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == Msg_Key_Down) {
        switch (wparam) {
        case Key_Space:
            m_paused = !m_paused;
            return 0;
        case Key_F1:
            show_overlay(!m_overlay_on);
            return 0;
        case Key_G:
            m_gentle = !m_gentle;
            return 0;
        case Key_Right:
            ask_jump(std::min(playing().order + 1, Last_Order));
            return 0;
        case Key_Left:
            ask_jump(std::max(playing().order - 1, 0));
            return 0;
        case Key_Home:
            ask_jump(0);
            return 0;
        default:
            break;
        }
    }
    return m_target.default_window_proc(window, message, wparam, lparam);
}

int16_t Watch_Backend::async_key_state(int key) { return m_target.async_key_state(key); }

void Watch_Backend::post_quit_message(int code) { m_target.post_quit_message(code); }

void Watch_Backend::show_cursor(bool show) { m_target.show_cursor(show); }

uint32_t Watch_Backend::milliseconds() {
    m_frame_clock = m_fast ? m_fast->milliseconds() : m_target.milliseconds() + m_clock_offset;
    return m_frame_clock;
}

std::unique_ptr<Display> Watch_Backend::create_display() {
    return std::make_unique<Watch_Display>(*this, m_fast ? m_fast->create_display() : nullptr,
                                           m_target.create_display());
}

Sound& Watch_Backend::sound() { return m_sound; }

void Watch_Backend::show_overlay(bool on) {
    m_overlay_on = on;
    if (!on && m_display)
        m_display->set_overlay(nullptr, 0, 0, 0, 0);
}

Show_Position Watch_Backend::playing() {
    return m_sound.m_module != 0 ? From_Word(m_sound.position(m_sound.m_module)) : Show_Position{};
}

void Watch_Backend::fast_flip_done() {
    if (!m_sound.m_playing)
        return;
    track_scene();
    Show_Position now = playing();
    // The next frame reads this row: it is the first drawn while the start row plays.
    if (m_fast_ended)
        m_start = now;
    if (At_Or_Past(now, m_start))
        hand_over();
    else
        report_progress(false);
}

void Watch_Backend::hand_over() {
    m_clock_offset = m_fast->milliseconds() - m_target.milliseconds();
    m_target.sound().adopt_player(m_fast->sound().release_player());
    report_progress(true);
    // The virtual display is its backend's, so it goes first.
    if (m_display)
        m_display->m_fast.reset();
    m_fast.reset();
    m_span_start = Clock::now();
    m_span_frames = 0;
}

void Watch_Backend::report_progress(bool done) {
    if (!m_progress)
        return;
    Clock::time_point now = Clock::now();
    const char* redraw = m_progress_terminal ? "\r\033[K" : "";
    if (done) {
        std::fprintf(m_progress, "%szizo: at %d:%02d after %.1f s of fast-forward\n", redraw, m_start.order,
                     m_start.row, std::chrono::duration<double>(now - m_fast_since).count());
    } else if (m_progress_drawn == Clock::time_point{}) {
        std::fprintf(m_progress, "zizo: fast-forward to %d:%02d%s", m_start.order, m_start.row,
                     m_progress_terminal ? "" : "\n");
    } else if (m_progress_terminal && now - m_progress_drawn >= Progress_Interval) {
        Show_Position at = playing();
        std::fprintf(m_progress, "%szizo: fast-forward to %d:%02d, at %d:%02d", redraw, m_start.order, m_start.row,
                     at.order, at.row);
    } else {
        return;
    }
    m_progress_drawn = now;
    std::fflush(m_progress);
}

void Watch_Backend::track_scene() {
    if (!m_sound.m_playing)
        return;
    Show_Position now = playing();
    m_slot = m_scene_of(now.row + 1 >= Rows_Per_Order ? now.order + 1 : now.order, m_slot);
}

void Watch_Backend::target_flip_coming(Display& display) {
    track_scene();
    measure();
    // Before the music plays, the picture is the letterbox.
    m_warning_due = m_warning_due && !m_sound.m_playing;
    if (m_warning_due)
        draw_warning(display);
    else if (m_overlay_on)
        draw_overlay(display);
}

void Watch_Backend::target_flip_done(Display& display) {
    if (m_warning_due) {
        m_warning_due = false;
        wait_on_warning(display);
    }
    if (m_paused && !m_jump)
        hold(display);
}

void Watch_Backend::draw_warning(Display& display) {
    int lines = 0, widest = 0;
    for (; Flash_Warning_Lines[lines]; ++lines)
        widest = std::max(widest, int(std::strlen(Flash_Warning_Lines[lines])));
    const int width = widest * Glyph_Advance * Glyph_Scale + 24, height = lines * Line_Height + 20;
    m_warning.assign(size_t(width) * size_t(height), Warning_Back);
    for (int line = 0; line < lines; ++line)
        Draw_Text(m_warning.data(), width, height, 12, 10 + line * Line_Height, Flash_Warning_Lines[line],
                  line == 0 ? Warning_Title : Overlay_Ink);
    display.set_overlay(m_warning.data(), width, height, (Show_Width - width) / 2, (Show_Height - height) / 2);
}

// Like a pause, the wait pumps messages; a key starts the show, and anything
// else (Escape, a close, a quit) is left for the frame loop to meet.
void Watch_Backend::wait_on_warning(Display& display) {
    const uint32_t since = m_target.milliseconds();
    bool waiting = true;
    while (waiting && m_target.milliseconds() - since < Flash_Warning_Milliseconds) {
        Message message;
        while (waiting && m_target.peek_message(&message)) {
            const bool key = message.message == Msg_Key_Down || message.message == Msg_Sys_Key_Down;
            if (message.message != Msg_Key_Up && (!key || message.wparam == Key_Escape)) {
                waiting = false;
                break;
            }
            m_target.get_message(&message);
            if (key && message.wparam == Key_G)
                m_gentle = true;
            waiting = !key;
        }
        if (waiting)
            display.flip();
    }
    display.set_overlay(nullptr, 0, 0, 0, 0);
    // As in a pause, the show's clock does not see the wait.
    m_clock_offset -= m_target.milliseconds() - since;
}

void Watch_Backend::hold(Display& display) {
    uint32_t since = m_target.milliseconds();
    m_target.sound().stop_channel(m_sound.m_module);
    while (m_paused && !m_jump) {
        Message message;
        while (m_paused && !m_jump && m_target.peek_message(&message)) {
            // Keys are handled here; anything else (a close, a quit, Escape)
            // is the frame loop's business, so the show goes on to meet it.
            bool key = message.message == Msg_Key_Down || message.message == Msg_Key_Up ||
                       message.message == Msg_Sys_Key_Down;
            if (!key || (message.message == Msg_Key_Down && message.wparam == Key_Escape)) {
                m_paused = false;
                break;
            }
            m_target.get_message(&message);
            m_target.translate_message(&message);
            m_target.dispatch_message(&message);
        }
        if (!m_paused || m_jump)
            break;
        if (m_overlay_on)
            draw_overlay(display);
        display.flip();
    }
    m_paused = false;
    m_clock_offset -= m_target.milliseconds() - since;
    m_target.sound().play(m_sound.m_module);
}

void Watch_Backend::ask_jump(int order) {
    m_jump = Show_Position{order, 0};
    m_paused = false;
    m_target.post_quit_message(0);
}

void Watch_Backend::measure() {
    Clock::time_point now = Clock::now();
    if (m_present_start > m_frame_start) {
        m_span_draw += Milliseconds(m_present_start - m_frame_start);
        m_span_present += Milliseconds(now - m_present_start);
        ++m_span_frames;
    }
    if (m_sound.m_module != 0 && m_sound.m_playing) {
        double lead = double(m_sound.heard_sample()) * 1000.0 / Module_Player::Sample_Rate - double(m_frame_clock);
        if (!m_sound_base_ms)
            m_sound_base_ms = lead;
        m_sound_lead_ms = lead - *m_sound_base_ms;
    }
    double span = Milliseconds(now - m_span_start);
    if (now - m_span_start < Measure_Span || m_span_frames == 0)
        return;
    double cpu = Process_Cpu_Seconds();
    m_fps = m_span_frames * 1000.0 / span;
    m_draw_ms = m_span_draw / m_span_frames;
    m_present_ms = m_span_present / m_span_frames;
    m_cpu_percent = (cpu - m_span_cpu) * 100000.0 / span;
    m_span_start = now;
    m_span_cpu = cpu;
    m_span_frames = 0;
    m_span_draw = m_span_present = 0;
}

void Watch_Backend::draw_overlay(Display& display) {
    Show_Position now = playing();
    Show_Position read{now.order, now.row + 1};
    if (read.row >= Rows_Per_Order)
        read = Show_Position{now.order + 1, 0};
    char lines[Overlay_Lines][48];
    std::snprintf(lines[0], sizeof lines[0], "PLAYING %d:%02d  READ %d:%02d", now.order, now.row, read.order, read.row);
    std::snprintf(lines[1], sizeof lines[1], "SCENE %d", m_slot);
    std::snprintf(lines[2], sizeof lines[2], "%.1f FPS", m_fps);
    std::snprintf(lines[3], sizeof lines[3], "FRAME %.1f + %.1f MS", m_draw_ms, m_present_ms);
    std::snprintf(lines[4], sizeof lines[4], "SOUND %+ld MS", std::lround(m_sound_lead_ms));
    std::snprintf(lines[5], sizeof lines[5], "CPU %.0f%%", m_cpu_percent);
    std::snprintf(lines[6], sizeof lines[6], "%s", m_paused ? "PAUSED" : "");
    m_overlay.assign(size_t(Overlay_Width) * Overlay_Height, Overlay_Back);
    for (int line = 0; line < Overlay_Lines; ++line)
        Draw_Text(m_overlay.data(), Overlay_Width, Overlay_Height, 6, 4 + line * Line_Height, lines[line],
                  Overlay_Ink);
    display.set_overlay(m_overlay.data(), Overlay_Width, Overlay_Height, Overlay_X, Overlay_Y);
}

}

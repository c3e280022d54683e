/*
 * Wraps a target backend to watch and steer a show. When the start lies past the beginning, a
 * Virtual_Backend plays the module and draws frames off screen until the module reaches the start;
 * hand_over then moves the player and the clock to the target. Watch_Display and Watch_Sound
 * forward each call to the virtual side while fast-forwarding and to the target otherwise, some
 * calls to both. The window proc takes the watch keys, and target flips carry an overlay of
 * per-second figures, a warning shown before the music, and a pause loop that holds the picture.
 */
#include "Watch_Backend.h"

#include "Flash_Warning.h"
#include "Module_Player.h"
#include "Overlay_Font.h"
#include "Standard_Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace Platform {

namespace {

// Fits 26 glyphs, the progress bar's cells, with 12 pixels to spare, as text is drawn 6 in from
// the box's left.
constexpr int Overlay_Width = 26 * Glyph_Advance * Glyph_Scale + 12;
constexpr int Overlay_X = 8, Overlay_Y = 8;
constexpr uint32_t Overlay_Back = 0xB0000000, Overlay_Ink = 0xFFFFFFFF;
constexpr uint32_t Warning_Back = 0xE0000000, Warning_Title = 0xFFFFD040;
constexpr int Show_Width = 640, Show_Height = 480;
constexpr int Frames_Per_Second = 60; // the target's pacing
constexpr auto Progress_Interval = std::chrono::milliseconds(100);
constexpr auto Measure_Span = std::chrono::seconds(1);
constexpr auto Notice_Time = std::chrono::seconds(2);
constexpr int Progress_Bar_Cells = 26;
const char* const No_Figure = "\u2014";

// Order from the low 16 bits, row from the high 16, as the sound packs positions.
Show_Position From_Word(uint32_t word) { return Show_Position{int(word & 0xFFFF), int(word >> 16)}; }

double Cpu_Seconds(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Order 2, row 5 lies 2 * Rows_Per_Order + 5 rows into the show.
int Rows_Into_Show(Show_Position at) { return at.order * Rows_Per_Order + at.row; }

// The cells of a progress bar filled at `at`, on the way to the row `rows` into the show.
int Bar_Cells_At(Show_Position at, int rows) { return int(int64_t(Rows_Into_Show(at)) * Progress_Bar_Cells / rows); }

// An absent figure prints as No_Figure; a present one goes through the format, cut to 31
// characters.
std::string Figure(const std::optional<double>& value, const char* format) {
    if (!value)
        return No_Figure;
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

template <class Duration> double Milliseconds(Duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

}

// ---- Display: the virtual one while fast-forwarding, then the target's.

Watch_Display::Watch_Display(Watch_Backend& owner, std::unique_ptr<Display> fast, std::unique_ptr<Display> target)
    : m_owner(owner), m_fast(std::move(fast)), m_target(std::move(target)) {
    // Registers itself so the backend can reach the live display; the destructor unregisters only
    // while still registered.
    m_owner.m_display = this;
}

Watch_Display::~Watch_Display() {
    if (m_owner.m_display == this)
        m_owner.m_display = nullptr;
}

// The virtual display serves only while fast-forwarding and while it still exists; hand_over drops
// it.
Display& Watch_Display::current() { return m_owner.fast_forwarding() && m_fast ? *m_fast : *m_target; }

// Each setup call goes to both displays, but only the target's result is returned.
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
    if (result == 0) {
        m_width = width;
        m_height = height;
        m_bits = bits;
    }
    // The virtual display gets the mode only once the target has accepted it, so both draw at one
    // depth.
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
    // The thread's processor time here ends the frame's drawing and starts its presenting;
    // count_frame pairs it with the time taken at the peek.
    m_owner.m_present_cpu = Cpu_Seconds(CLOCK_THREAD_CPUTIME_ID);
    m_owner.m_frame_made = true;
    const int result = current().lock_back_buffer(pixels, pitch);
    const bool target = !m_owner.fast_forwarding() || !m_fast;
    // Only a target surface is remembered, so the gentle mode and the held picture never read the
    // virtual display's memory; a failed lock remembers none.
    m_locked = target && result == 0 ? static_cast<uint8_t*>(*pixels) : nullptr;
    m_locked_pitch = *pitch;
    return result;
}

// The gentle mode calms the target's picture before it is kept: a jump asked
// in a pause shows no frame after it, so the paused one is kept too.
int Watch_Display::unlock_back_buffer() {
    // A display that settled on another depth turns the mode off, with a message, at the first
    // unlock.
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
    // The calming is applied in place before the copy below, so a held picture is the calmed one.
    if (m_locked && m_gentle)
        m_gentle->frame(m_locked, m_width, m_height, m_locked_pitch);
    if (m_locked && (m_owner.m_jump || m_owner.m_paused)) {
        // The copy spans pitch times height bytes, row padding included.
        const uint8_t* rows = m_locked;
        m_owner.m_last_picture = Held_Picture{m_width, m_height, m_bits, m_locked_pitch,
                                              {rows, rows + size_t(m_locked_pitch) * size_t(m_height)}};
    }
    m_locked = nullptr;
    return current().unlock_back_buffer();
}

int Watch_Display::flip() {
    // A fast flip is shown nowhere; the target shows the progress box instead, and then the
    // hand-over is checked.
    if (m_owner.fast_forwarding() && m_fast) {
        int result = m_fast->flip();
        m_owner.show_progress(*m_target);
        m_owner.fast_flip_done();
        return result;
    }
    // The overlay or warning is laid before the target flips; the frame is counted, and any
    // warning wait or pause runs, after it.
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
    // Playing calls go to the virtual device while fast-forwarding; volume, start and stop_device
    // always go to the target.
    return m_owner.fast_forwarding() ? m_owner.m_fast->sound() : m_owner.m_target.sound();
}

// Both devices are initialised during a fast-forward; only the target's success is returned.
bool Watch_Sound::init(int device, int frequency, Window window) {
    if (m_owner.fast_forwarding())
        m_owner.m_fast->sound().init(device, frequency, window);
    return m_owner.m_target.sound().init(device, frequency, window);
}

void Watch_Sound::set_volume(int volume) { m_owner.m_target.sound().set_volume(volume); }

void Watch_Sound::start() { m_owner.m_target.sound().start(); }

// The target always loads; during a fast-forward the virtual device must load the same file under
// the same handle, else 0 reports a failure.
uint32_t Watch_Sound::load_module(const char* file_name, std::string* reason) {
    m_module = m_owner.m_target.sound().load_module(file_name, reason);
    if (m_module != 0 && m_owner.fast_forwarding() &&
        m_owner.m_fast->sound().load_module(file_name, reason) != m_module)
        m_module = 0;
    return m_module;
}

bool Watch_Sound::play(uint32_t module) {
    // m_playing records whether the show's last play request succeeded on whichever device
    // answered; figures, scene tracking and the hand-over test read it.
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

// Only the target is asked whether its output is lost.
bool Watch_Sound::output_lost() { return m_owner.m_target.sound().output_lost(); }

// ---- The backend.

Watch_Backend::Watch_Backend(Backend& target, Show_Position start, Scene_Of scene_of, std::FILE* progress)
    : m_target(target), m_start(start), m_scene_of(std::move(scene_of)), m_progress(progress), m_sound(*this) {
    // A fast-forward is set up only for a start after the default position, and its first progress
    // line is written at once.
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
        // Progress is redrawn in place only on a terminal; elsewhere only the first and the last
        // lines are written.
        m_progress_terminal = m_progress && ::isatty(::fileno(m_progress));
        report_progress(false);
    }
    // The figures start empty, with no span open.
    restart_figures();
}

Watch_Backend::~Watch_Backend() {}

Window Watch_Backend::create_window(const char* class_name, const char* title, int width, int height,
                                    Window_Proc proc) {
    return m_target.create_window(class_name, title, width, height, proc);
}

void Watch_Backend::show_window(Window window) { m_target.show_window(window); }

bool Watch_Backend::peek_message(Message* message) {
    // The pump peeks once a frame, after the clock's reading, before the scene draws.
    m_frame_cpu = Cpu_Seconds(CLOCK_THREAD_CPUTIME_ID);
    // No frame counts as made until a lock sets this again.
    m_frame_made = false;
    return m_target.peek_message(message);
}

int Watch_Backend::get_message(Message* message) { return m_target.get_message(message); }

void Watch_Backend::translate_message(const Message* message) { m_target.translate_message(message); }

intptr_t Watch_Backend::dispatch_message(const Message* message) { return m_target.dispatch_message(message); }

intptr_t Watch_Backend::default_window_proc(Window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    // Each watch key is consumed with 0 and never reaches the target; other messages and keys go
    // to its default proc.
    if (message == Msg_Key_Down) {
        switch (wparam) {
        case Key_Space:
            m_paused = !m_paused;
            // The frame that pauses is the first to show the figures gone.
            if (m_paused)
                restart_figures();
            return 0;
        case Key_F1:
            show_overlay(!m_overlay_on);
            return 0;
        case Key_G:
            m_gentle = !m_gentle;
            return 0;
        case Key_Right:
            seek(1);
            return 0;
        case Key_Left:
            seek(-1);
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
    // The virtual clock runs while fast-forwarding; afterwards the target's clock plus an offset
    // that hand_over sets and that the warning wait and pauses reduce, so show time neither jumps
    // nor counts a pause.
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
    // During a fast-forward the progress box holds the overlay, so turning the figures off clears
    // nothing until a target flip.
    if (!on && m_display && !fast_forwarding()) {
        m_display->set_overlay(nullptr, 0, 0, 0, 0);
        m_overlay_text.clear();
    }
}

Show_Position Watch_Backend::playing() {
    // Order 0, row 0 until a module is loaded.
    return m_sound.m_module != 0 ? From_Word(m_sound.position(m_sound.m_module)) : Show_Position{};
}

void Watch_Backend::fast_flip_done() {
    // Before the module plays, the fast-forward neither ends nor reports progress.
    if (!m_sound.m_playing)
        return;
    track_scene();
    Show_Position now = playing();
    // The next frame reads this row: it is the first drawn while the start row plays.
    if (m_fast_ended)
        m_start = now;
    // A module that ended has set the start to where it stopped, so this test passes and the show
    // hands over there.
    if (At_Or_Past(now, m_start))
        hand_over();
    else
        report_progress(false);
}

void Watch_Backend::hand_over() {
    // The offset makes the target's clock read on from the virtual one: virtual 90000 ms, target
    // 2000 ms, offset 88000.
    m_clock_offset = m_fast->milliseconds() - m_target.milliseconds();
    // The player moves over at its position, so the target device plays on from the row reached.
    m_target.sound().adopt_player(m_fast->sound().release_player());
    report_progress(true);
    // The virtual display is its backend's, so it goes first.
    if (m_display) {
        m_display->m_fast.reset();
        m_display->m_target->set_overlay(nullptr, 0, 0, 0, 0);
    }
    m_overlay_text.clear();
    m_fast.reset();
    restart_figures();
}

void Watch_Backend::report_progress(bool done) {
    if (!m_progress)
        return;
    Clock::time_point now = Clock::now();
    // On a terminal each line first returns to the start of the line and clears it.
    const char* redraw = m_progress_terminal ? "\r\033[K" : "";
    char line[128];
    if (done) {
        std::snprintf(line, sizeof line, "%szizo: at %d:%02d after %.1f s of fast-forward\n", redraw, m_start.order,
                      m_start.row, std::chrono::duration<double>(now - m_fast_since).count());
    } else if (m_progress_drawn == Clock::time_point{}) {
        // The first report names the target; later in-place updates come at most every
        // Progress_Interval, and only on a terminal.
        std::snprintf(line, sizeof line, "zizo: fast-forward to %d:%02d%s", m_start.order, m_start.row,
                      m_progress_terminal ? "" : "\n");
    } else if (m_progress_terminal && now - m_progress_drawn >= Progress_Interval) {
        Show_Position at = playing();
        std::snprintf(line, sizeof line, "%szizo: fast-forward to %d:%02d, at %d:%02d", redraw, m_start.order,
                      m_start.row, at.order, at.row);
    } else {
        return;
    }
    m_progress_drawn = now;
    // A stream that cannot take the line at once loses it; the show does not wait.
    Write_Without_Waiting(m_progress, line);
}

void Watch_Backend::track_scene() {
    if (!m_sound.m_playing)
        return;
    Show_Position now = playing();
    // On an order's last row the scene is looked up for the next order, as the next frame reads
    // that row; the slot found last is passed back in.
    m_slot = m_scene_of(now.row + 1 >= Rows_Per_Order ? now.order + 1 : now.order, m_slot);
}

void Watch_Backend::target_flip_coming(Display& display) {
    track_scene();
    measure();
    // Before the music plays, the picture is the letterbox.
    m_warning_due = m_warning_due && !m_sound.m_playing;
    if (m_warning_due)
        draw_warning(display);
    else
        draw_overlay(display);
}

void Watch_Backend::target_flip_done(Display& display) {
    count_frame();
    // The warning is waited on after its one flip, then the figures restart so the wait is not
    // measured.
    if (m_warning_due) {
        m_warning_due = false;
        wait_on_warning(display);
        restart_figures();
    }
    if (m_paused && !m_jump)
        hold(display);
}

void Watch_Backend::draw_warning(Display& display) {
    int lines = 0, widest = 0;
    // Lines run to a null entry, and the box fits the longest.
    for (; Flash_Warning_Lines[lines]; ++lines)
        widest = std::max(widest, int(std::strlen(Flash_Warning_Lines[lines])));
    const int width = widest * Glyph_Advance * Glyph_Scale + 24, height = lines * Line_Height + 20;
    m_warning.assign(size_t(width) * size_t(height), Warning_Back);
    for (int line = 0; line < lines; ++line)
        Draw_Text(m_warning.data(), width, height, 12, 10 + line * Line_Height, Flash_Warning_Lines[line],
                  line == 0 ? Warning_Title : Overlay_Ink);
    // Centred on the 640 by 480 show.
    display.set_overlay(m_warning.data(), width, height, (Show_Width - width) / 2, (Show_Height - height) / 2);
}

// Like a pause, the wait pumps messages; a key starts the show, and anything
// else (Escape, a close, a quit) is left for the frame loop to meet.
void Watch_Backend::wait_on_warning(Display& display) {
    const uint32_t since = m_target.milliseconds();
    bool waiting = true;
    // The wait is bounded by Flash_Warning_Milliseconds of the target's clock.
    while (waiting && m_target.milliseconds() - since < Flash_Warning_Milliseconds) {
        Message message;
        while (waiting && m_target.peek_message(&message)) {
            const bool key = message.message == Msg_Key_Down || message.message == Msg_Sys_Key_Down;
            // A key up is consumed; a key down other than Escape is consumed and ends the wait, G
            // also turning the gentle mode on; Escape and any other message stay queued and end
            // it.
            if (message.message != Msg_Key_Up && (!key || message.wparam == Key_Escape)) {
                waiting = false;
                break;
            }
            m_target.get_message(&message);
            if (key && message.wparam == Key_G)
                m_gentle = true;
            waiting = !key;
        }
        // Flips keep the warning on screen while waiting.
        if (waiting)
            display.flip();
    }
    display.set_overlay(nullptr, 0, 0, 0, 0);
    // As in a pause, the show's clock does not see the wait.
    m_clock_offset -= m_target.milliseconds() - since;
}

void Watch_Backend::hold(Display& display) {
    uint32_t since = m_target.milliseconds();
    // The target's channel is stopped directly, so m_playing stays true and play below resumes it.
    m_target.sound().stop_channel(m_sound.m_module);
    while (m_paused && !m_jump) {
        Message message;
        while (m_paused && !m_jump && m_target.peek_message(&message)) {
            // Keys are handled here; anything else (a close, a quit, Escape)
            // is the frame loop's business, so the show goes on to meet it.
            bool key = message.message == Msg_Key_Down || message.message == Msg_Key_Up ||
                       message.message == Msg_Sys_Key_Down;
            // Key messages are dispatched here; anything else, or Escape pressed, ends the hold
            // and stays queued.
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
        // No frames are made: the processor load alone is measured.
        count_frame();
        draw_overlay(display);
        // The display shows the picture again only when something changed.
        display.flip();
    }
    m_paused = false;
    // The paused time is taken off the show's clock, and the figures restart so the pause is not
    // averaged in.
    m_clock_offset -= m_target.milliseconds() - since;
    m_target.sound().play(m_sound.m_module);
    restart_figures();
}

void Watch_Backend::seek(int orders) {
    // A seek counts from a pending jump, so repeated presses add up; else from the start during a
    // fast-forward, else from the row playing.
    const Show_Position from = m_jump ? *m_jump : fast_forwarding() ? m_start : playing();
    // Past Last_Order a notice shows for Notice_Time instead; below zero the order is clamped to
    // 0.
    if (from.order + orders > Last_Order) {
        m_notice = "NO ORDER AFTER THE LAST";
        m_notice_until = Clock::now() + Notice_Time;
        return;
    }
    ask_jump(std::max(from.order + orders, 0));
}

void Watch_Backend::ask_jump(int order) {
    // The show ends at the next pump; one quit is enough for any number of jumps.
    if (!m_jump)
        m_target.post_quit_message(0);
    // A later jump only replaces the target; any jump also ends a pause.
    m_jump = Show_Position{order, 0};
    m_paused = false;
}

void Watch_Backend::measure() {
    if (m_sound.m_module != 0 && m_sound.m_playing) {
        // The lead is the heard sound's time less the frame clock: 88200 samples at 44100 make
        // 2000 ms, so against a clock at 1990 the lead is 10.
        double lead = double(m_sound.heard_sample()) * 1000.0 / Module_Player::Sample_Rate - double(m_frame_clock);
        // The first lead becomes the baseline, so the figure shows the drift since then rather
        // than the gap that was there from the start.
        if (!m_sound_base_ms)
            m_sound_base_ms = lead;
        m_sound_lead_ms = lead - *m_sound_base_ms;
    }
}

// Counts the frame just presented, and closes a span once it has lasted a
// second. Before the show plays there is nothing to count, and a span opens
// at the end of a frame, so that what came before it (loading the scenes, a
// fast-forward, a pause) is left out.
void Watch_Backend::count_frame() {
    if (!m_sound.m_playing)
        restart_figures();
    // While nothing plays no span opens, and the first frame after playing starts only opens one.
    if (!m_sound.m_playing || !m_span_open) {
        m_span_open = m_sound.m_playing;
        m_span_start = Clock::now();
        m_span_cpu = Cpu_Seconds(CLOCK_PROCESS_CPUTIME_ID);
        m_frame_made = false;
        return;
    }
    if (m_frame_made) {
        const double now_cpu = Cpu_Seconds(CLOCK_THREAD_CPUTIME_ID);
        // Drawing is thread time from the peek to the lock; presenting is from the lock to now.
        m_span_draw += (m_present_cpu - m_frame_cpu) * 1000.0;
        m_span_present += (now_cpu - m_present_cpu) * 1000.0;
        ++m_span_frames;
        m_frame_made = false;
    }
    Clock::time_point now = Clock::now();
    if (now - m_span_start < Measure_Span)
        return;
    const double span = Milliseconds(now - m_span_start);
    const double cpu = Cpu_Seconds(CLOCK_PROCESS_CPUTIME_ID);
    // Processor seconds over span milliseconds: 0.5 s in 1000 ms gives 0.5*100000/1000 = 50
    // percent.
    m_cpu_percent = (cpu - m_span_cpu) * 100000.0 / span;
    m_fps = m_span_frames * 1000.0 / span;
    m_draw_ms = m_present_ms = std::nullopt;
    if (m_span_frames > 0) {
        m_draw_ms = m_span_draw / m_span_frames;
        m_present_ms = m_span_present / m_span_frames;
    } else {
        // A span with no frame made, as in a pause, keeps only the processor figure.
        m_fps = std::nullopt;
    }
    m_span_start = now;
    m_span_cpu = cpu;
    m_span_frames = 0;
    m_span_draw = m_span_present = 0;
}

void Watch_Backend::restart_figures() {
    m_span_open = false;
    m_span_frames = 0;
    m_span_draw = m_span_present = 0;
    m_frame_made = false;
    m_fps = m_draw_ms = m_present_ms = m_cpu_percent = std::nullopt;
}

// The window keeps its picture during a fast-forward, with a bar that grows
// to the row it heads for, drawn again a few times a second.
void Watch_Backend::show_progress(Display& target) {
    Clock::time_point now = Clock::now();
    // Redraws at most every Progress_Interval.
    if (m_progress_shown != Clock::time_point{} && now - m_progress_shown < Progress_Interval)
        return;
    // The picture handed over fits only a display of its shape; else the
    // show's first picture is held.
    const Virtual_Display* fast = m_fast->display();
    // The virtual display's shown frame is taken once it has drawn, whenever its shape differs
    // from the picture held.
    if (!m_progress_picture && fast && fast->locks > 0 &&
        (m_held_picture.width != fast->width || m_held_picture.height != fast->height ||
         m_held_picture.bits != fast->bits))
        m_held_picture = Held_Picture{fast->width, fast->height, fast->bits, fast->pitch, fast->shown_frame()};
    void* pixels = nullptr;
    int pitch = 0;
    // The held picture goes into the target once; later calls only renew the box.
    if (!m_progress_picture && fast && m_held_picture.width == fast->width &&
        target.lock_back_buffer(&pixels, &pitch) == 0) {
        // Only each row's pixel bytes are copied, as the two pitches can differ.
        const size_t row_bytes = size_t(fast->width) * size_t(fast->bits / 8);
        for (int y = 0; y < fast->height; ++y)
            std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch),
                        m_held_picture.bytes.data() + size_t(y) * size_t(m_held_picture.pitch), row_bytes);
        target.unlock_back_buffer();
        m_progress_picture = true;
    }
    m_progress_shown = now;
    char heading[48];
    std::snprintf(heading, sizeof heading, "FAST-FORWARD TO %d:%02d", m_start.order, m_start.row);
    const int rows = Rows_Into_Show(m_start);
    // The bar fills by rows played over rows to the start, so halfway fills 13 of 26 cells;
    // nothing fills before the module plays.
    const int filled =
        m_sound.m_playing && rows > 0 ? std::clamp(Bar_Cells_At(playing(), rows), 0, Progress_Bar_Cells) : 0;
    std::string bar;
    for (int cell = 0; cell < Progress_Bar_Cells; ++cell)
        bar += cell < filled ? "\u2588" : "\u2591";
    std::vector<std::string> lines{heading, bar};
    if (m_notice && now < m_notice_until)
        lines.push_back(m_notice);
    // Centred across the show, with the box's bottom 16 pixels above the show's bottom edge.
    lay_box(target, lines, (Show_Width - Overlay_Width) / 2, Show_Height - 16 - int(lines.size()) * Line_Height - 8);
    target.flip();
}

// Lays the lines in a dark box of the overlay's width at (x, y), over the
// shown picture, when they differ from what is laid there.
void Watch_Backend::lay_box(Display& display, const std::vector<std::string>& lines, int x, int y) {
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    // Unchanged text is neither drawn nor laid again, which spares a redraw each flip.
    if (text == m_overlay_text)
        return;
    m_overlay_text = text;
    const int height = int(lines.size()) * Line_Height + 8;
    m_overlay.assign(size_t(Overlay_Width) * size_t(height), Overlay_Back);
    for (size_t line = 0; line < lines.size(); ++line)
        Draw_Text(m_overlay.data(), Overlay_Width, height, 6, 4 + int(line) * Line_Height, lines[line].c_str(),
                  Overlay_Ink);
    display.set_overlay(m_overlay.data(), Overlay_Width, height, x, y);
}

void Watch_Backend::draw_overlay(Display& display) {
    const bool notice = m_notice && Clock::now() < m_notice_until;
    if (!m_overlay_on && !notice) {
        // The overlay is cleared only when one was laid.
        if (!m_overlay_text.empty())
            display.set_overlay(nullptr, 0, 0, 0, 0);
        m_overlay_text.clear();
        return;
    }
    if (!m_overlay_on) {
        // With the figures off, a live notice shows alone.
        lay_box(display, {m_notice}, Overlay_X, Overlay_Y);
        return;
    }
    Show_Position now = playing();
    // The row the next frame reads is one past the row playing, wrapping to row 0 of the next
    // order.
    Show_Position read{now.order, now.row + 1};
    if (read.row >= Rows_Per_Order)
        read = Show_Position{now.order + 1, 0};
    char playing_line[48], scene_line[48], sound_line[48];
    std::snprintf(playing_line, sizeof playing_line, "PLAYING %d:%02d  READ %d:%02d", now.order, now.row, read.order,
                  read.row);
    std::snprintf(scene_line, sizeof scene_line, "SCENE %d", m_slot);
    if (m_sound.output_lost())
        std::snprintf(sound_line, sizeof sound_line, "SOUND LOST");
    else
        std::snprintf(sound_line, sizeof sound_line, "SOUND %+ld MS", std::lround(m_sound_lead_ms));
    // The last line is the notice while it lasts, else PAUSED, else empty.
    lay_box(display,
            {playing_line, scene_line, Figure(m_fps, "%.1f") + " FPS",
             "FRAME " + Figure(m_draw_ms, "%.1f") + " + " + Figure(m_present_ms, "%.1f") + " MS", sound_line,
             "CPU " + Figure(m_cpu_percent, "%.0f") + "%", notice ? m_notice : m_paused ? "PAUSED" : ""},
            Overlay_X, Overlay_Y);
}

}

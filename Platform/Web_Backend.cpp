#include "Web_Backend.h"

#include "Show_Hash.h"
#include "Web_Display.h"

#include <emscripten.h>
#include <unistd.h>

namespace Platform {

namespace {

EM_JS(int, Web_Exact_Mode, (), { return Module.page.exact ? 1 : 0; });
// What the page needs to take and restore snapshots of the whole program
// while it waits for a frame: its memory, and where the waiting call keeps
// the stack it unwound.
EM_JS(void, Web_Share_Runtime, (), {
    Module.page.runtime = {
        memory: () => wasmMemory,
        grown: () => updateGlobalBufferAndViews(wasmMemory.buffer),
        get unwound() { return Asyncify.currData; },
        set unwound(pointer) { Asyncify.currData = pointer; },
    };
});
// Milliseconds since the page opened, wrapping at 2^32 like the other clocks.
EM_JS(double, Web_Now, (), { return Module.page.now(); });
// The next key event as (down << 16) | virtual key code, or 0 when none waits.
EM_JS(int, Web_Take_Key, (), { return Module.page.take_key(); });
EM_JS(void, Web_Show_Cursor, (int show), { Module.page.show_cursor(show != 0); });
Web_Backend* s_backend = nullptr;

// The page's address and controls follow the row playing.
EM_JS(void, Web_Playing, (int order, int row, const char* text, const char* read, int slot),
      { Module.page.playing(order, row, UTF8ToString(text), UTF8ToString(read), slot); });
// Whether the page asks for a start elsewhere; it has noted where.
EM_JS(int, Web_Jump_Asked, (), { return Module.page.take_jump() ? 1 : 0; });
// While the show runs unshown to its start, at each frame the row it has
// reached (-1 before the music plays); done once it is there.
EM_JS(void, Web_Fast_Forward, (int order, int row, const char* start, int at_order, int at_row, int done),
      { Module.page.fast_forward({ order, row, text: UTF8ToString(start) }, at_order, at_row, done != 0); });
EM_JS(void, Web_Record_Frame, (double index, int order, int row, int slot, uint32_t hash_high, uint32_t hash_low),
      { Module.page.record_frame(index, order, row, slot, hash_high, hash_low); });

constexpr int Frames_Per_Second = 60;

}

Web_Backend::Web_Backend(Scene_Of scene_of)
    : m_exact(Web_Exact_Mode() != 0), m_scene_of(scene_of), m_sound(m_exact) {
    s_backend = this;
    Web_Share_Runtime();
}

Web_Backend::~Web_Backend() { s_backend = nullptr; }

void Web_Backend::start_at(Show_Position start) {
    if (!(Show_Position{} < start))
        return;
    m_start = start;
    m_fast = true;
    m_sound.follow_frames(true);
    Web_Fast_Forward(start.order, start.row, Show_Position_Text(start).c_str(), -1, -1, 0);
}

Window Web_Backend::create_window(const char*, const char*, int, int, Window_Proc proc) {
    m_proc = proc;
    return &m_window_token;
}

void Web_Backend::show_window(Window) {}

// The frame loop peeks once a frame, after choosing its scene and before
// drawing; in exact mode the position stands still within a frame.
bool Web_Backend::peek_message(Message* message) {
    uint32_t heard = m_sound.position(1);
    m_heard_order = int(heard & 0xFFFF);
    m_heard_row = int(heard >> 16);
    m_chosen_slot = m_scene_of(m_chosen_slot);
    m_slot = m_chosen_slot;
    pump_keys();
    if (m_messages.empty())
        return false;
    *message = m_messages.front();
    return true;
}

int Web_Backend::get_message(Message* message) {
    pump_keys();
    // The page delivers events only while the program is waiting.
    while (m_messages.empty()) {
        emscripten_sleep(10);
        pump_keys();
    }
    *message = m_messages.front();
    m_messages.pop_front();
    return message->message == Msg_Quit ? 0 : 1;
}

void Web_Backend::translate_message(const Message*) {}

intptr_t Web_Backend::dispatch_message(const Message* message) {
    if (!m_proc)
        return 0;
    return m_proc(message->window, message->message, message->wparam, message->lparam);
}

// Full screen is the page's: the browser grants it only inside the handler
// of the key press or click that asked for it.
intptr_t Web_Backend::default_window_proc(Window, uint32_t, uintptr_t, intptr_t) { return 0; }

int16_t Web_Backend::async_key_state(int key) {
    pump_keys();
    if (key != Key_Escape)
        return 0;
    int state = (m_escape_down ? 0x8000 : 0) | (m_escape_pressed ? 1 : 0);
    m_escape_pressed = false;
    return int16_t(state);
}

void Web_Backend::post_quit_message(int code) { post(Msg_Quit, uintptr_t(code)); }

void Web_Backend::show_cursor(bool show) { Web_Show_Cursor(show ? 1 : 0); }

uint32_t Web_Backend::milliseconds() {
    if (m_exact || m_fast)
        return uint32_t(m_frames * 1000 / Frames_Per_Second);
    // The first reading after a start elsewhere is the stepped clock's time
    // to the millisecond, as the whole show has it there; the page's clock
    // moves it on from then.
    if (m_clock_due) {
        m_clock_due = false;
        m_clock_base = uint32_t(m_frames * 1000 / Frames_Per_Second);
        m_clock_since = Web_Now();
    }
    return m_clock_base + uint32_t(uint64_t(Web_Now() - m_clock_since));
}

std::unique_ptr<Display> Web_Backend::create_display() { return std::make_unique<Web_Display>(*this); }

Sound& Web_Backend::sound() { return m_sound; }

// A snapshot restored is the program as it ran unshown to an earlier start;
// from there it runs unshown to this one.
void Web_Backend::restored(Show_Position start) {
    m_start = start;
    m_fast = true;
    m_record_due = false;
    m_shown_position = 0xFFFFFFFF;
    m_sound.follow_frames(true);
}

void Web_Backend::frame_presented(const uint32_t* pixels, int width, int height) {
    // A start elsewhere records its first frame in either mode, so that it can
    // be checked against the whole show's.
    if ((m_exact || m_record_due) && !m_fast) {
        m_record_due = false;
        uint64_t hash = Hash_Frame(reinterpret_cast<const uint8_t*>(pixels), width, height, width * 4);
        Web_Record_Frame(double(m_frames), m_heard_order, m_heard_row, m_slot, uint32_t(hash >> 32), uint32_t(hash));
    }
    ++m_frames;
    m_sound.frame_presented(Frames_Per_Second);
    const uint32_t word = m_sound.position(1);
    const Show_Position now{int(word & 0xFFFF), int(word >> 16)};
    if (m_fast) {
        // The next frame reads this row: it is the first drawn while the start row plays.
        if (!m_sound.playing())
            return;
        if (At_Or_Past(now, m_start))
            hand_over();
        else
            Web_Fast_Forward(m_start.order, m_start.row, Show_Position_Text(m_start).c_str(), now.order, now.row, 0);
    } else if (word != m_shown_position && m_sound.playing()) {
        m_shown_position = word;
        // The scenes read the row after the one heard.
        const Show_Position read = now.row + 1 < Rows_Per_Order ? Show_Position{now.order, now.row + 1}
                                                                : Show_Position{now.order + 1, 0};
        Web_Playing(now.order, now.row, Show_Position_Text(now).c_str(), Show_Position_Text(read).c_str(), m_slot);
    }
}

void Web_Backend::hand_over() {
    m_fast = false;
    m_record_due = true;
    if (!m_exact) {
        m_sound.follow_frames(false);
        m_sound.play_from(1, uint32_t(m_start.order) | uint32_t(m_start.row) << 16, 0, false);
        m_clock_due = true;
    }
    Web_Fast_Forward(m_start.order, m_start.row, Show_Position_Text(m_start).c_str(), -1, -1, 1);
}

void Web_Backend::pump_keys() {
    // The scenes keep their state for the program's life, so the page starts
    // a fresh one at the new place once this one has ended.
    if (Web_Jump_Asked())
        post_quit_message(0);
    while (int event = Web_Take_Key()) {
        bool down = (event >> 16) != 0;
        uintptr_t key = uintptr_t(event & 0xFFFF);
        if (key == uintptr_t(Key_Escape)) {
            if (down && !m_escape_down)
                m_escape_pressed = true;
            m_escape_down = down;
        }
        post(down ? Msg_Key_Down : Msg_Key_Up, key);
    }
}

void Web_Backend::post(uint32_t message, uintptr_t wparam) {
    m_messages.push_back(Message{&m_window_token, message, wparam, 0});
}

}

// For the page's snapshots: the end of the memory in use, and where a
// restored snapshot is to run to.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t Web_Memory_Used() { return uint32_t(uintptr_t(sbrk(0))); }

extern "C" EMSCRIPTEN_KEEPALIVE void Web_Restored(int order, int row) {
    if (Platform::s_backend)
        Platform::s_backend->restored(Show_Position{order, row});
}

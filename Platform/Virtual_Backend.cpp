/*
 * Implements the caller-driven backend. The display keeps two byte vectors that change places at a
 * flip after a lock, and blends an overlay onto the shown one. The sound either answers a scripted
 * position or renders a real module for each presented frame, optionally ahead on a band helper
 * between the pump's peek and the flip. Every flip, failed or not, reaches
 * Virtual_Backend::frame_presented, which advances the frame-counted clock, has the sound render
 * that frame's samples, then calls on_flip.
 */
#include "Virtual_Backend.h"

#include "Bands.h"

#include <algorithm>
#include <cstring>

namespace Platform {

Virtual_Display::Virtual_Display(Virtual_Backend& owner) : m_owner(owner) {}

// Clears the owner's pointer only when it still names this display, so a display created later
// stays registered.
Virtual_Display::~Virtual_Display() {
    if (m_owner.m_display == this)
        m_owner.m_display = nullptr;
}

int Virtual_Display::set_cooperative_level(Window) { return 0; }

// Refuses, with 1, a 32-bit mode when the config says so and any depth but 16 or 32; the size and
// depth change only on success.
int Virtual_Display::set_display_mode(int mode_width, int mode_height, int mode_bits) {
    if (mode_bits == 32 && m_owner.display_config.refuse_32_bits)
        return 1;
    if (mode_bits != 16 && mode_bits != 32)
        return 1;
    width = mode_width;
    height = mode_height;
    bits = mode_bits;
    return 0;
}

int Virtual_Display::create_primary_surface(int) {
    // Rows carry the configured padding after the pixels: 640 wide at 16 bits with 4 extra bytes
    // gives 1284. Both surfaces start filled with Padding_Byte, so any byte drawn into the padding
    // shows as a change from it.
    pitch = width * (bits / 8) + m_owner.display_config.extra_pitch_bytes;
    back_buffer.assign(size_t(pitch) * height, Padding_Byte);
    front_buffer = back_buffer;
    return 0;
}

int Virtual_Display::find_back_buffer() { return 0; }

int Virtual_Display::surface_bits() { return bits; }

// Counts every attempt, failing ones included; while failing_locks is above zero it is spent one
// per call and the lock fails without touching pixels or pitch.
int Virtual_Display::lock_back_buffer(void** pixels, int* surface_pitch) {
    ++locks;
    if (m_owner.display_config.failing_locks > 0) {
        --m_owner.display_config.failing_locks;
        return 1;
    }
    // A successful lock marks a frame drawn, which makes the next flip exchange the surfaces.
    m_locked = true;
    m_drawn = true;
    if (m_owner.on_lock)
        m_owner.on_lock();
    *pixels = back_buffer.data();
    *surface_pitch = pitch;
    return 0;
}

int Virtual_Display::unlock_back_buffer() {
    m_locked = false;
    return 0;
}

int Virtual_Display::flip() {
    int result = 0;
    // A flip fails while the back buffer is still locked or when the config fails flips; either
    // way the clock still advances below.
    if (m_owner.display_config.fail_flips || m_locked) {
        result = 1;
    } else {
        // A new frame exchanges the surfaces, as a flip chain does: no copy.
        // A flip with nothing drawn since (a held picture) shows the same
        // frame again, without the overlay it last had.
        if (m_drawn) {
            front_buffer.swap(back_buffer);
            m_drawn = false;
            m_clean_shown = false;
        } else if (m_clean_shown) {
            front_buffer = m_clean;
        }
        if (m_overlay) {
            // The clean copy is taken once per shown frame, before its first blend; later flips of
            // the same frame reuse it.
            if (!m_clean_shown) {
                m_clean = front_buffer;
                m_clean_shown = true;
            }
            draw_overlay();
        }
        ++flips;
    }
    m_owner.frame_presented(*this);
    return result;
}

// Keeps the caller's pointer, not a copy: the pixels must live until the overlay is replaced or
// cleared with a null pointer.
void Virtual_Display::set_overlay(const uint32_t* pixels, int overlay_width, int overlay_height, int x, int y) {
    m_overlay = pixels;
    m_overlay_width = overlay_width;
    m_overlay_height = overlay_height;
    m_overlay_x = x;
    m_overlay_y = y;
}

void Virtual_Display::draw_overlay() {
    if (!m_overlay)
        return;
    // Blends one channel, weighted by the overlay's top byte: over channel 255, under 0, weight
    // 128 gives 255*128/255 = 128.
    auto mix = [](uint32_t over, uint32_t under, int shift) {
        uint32_t alpha = over >> 24;
        return (((over >> shift) & 0xFF) * alpha + ((under >> shift) & 0xFF) * (255 - alpha)) / 255 << shift;
    };
    // Clips on all four sides: a negative offset starts the loop inside the overlay, and the
    // display's width and height end it.
    for (int y = std::max(0, -m_overlay_y); y < m_overlay_height && m_overlay_y + y < height; ++y) {
        uint8_t* row = front_buffer.data() + size_t(m_overlay_y + y) * pitch;
        for (int x = std::max(0, -m_overlay_x); x < m_overlay_width && m_overlay_x + x < width; ++x) {
            uint32_t over = m_overlay[size_t(y) * m_overlay_width + x];
            uint8_t* at = row + size_t(m_overlay_x + x) * (bits / 8);
            uint32_t under = 0;
            if (bits == 32) {
                std::memcpy(&under, at, 4);
            } else {
                uint16_t packed;
                std::memcpy(&packed, at, 2);
                // Widens 5-6-5 pixels to 8-bit channels by moving each field to the top of its
                // byte, low bits zero; the repacking below drops the same low bits again.
                under = (packed & 0xF800u) << 8 | (packed & 0x07E0u) << 5 | (packed & 0x001Fu) << 3;
            }
            // The surface's own top byte is kept; only the three colour channels are blended.
            uint32_t shown = (under & 0xFF000000) | mix(over, under, 16) | mix(over, under, 8) | mix(over, under, 0);
            if (bits == 32) {
                std::memcpy(at, &shown, 4);
            } else {
                uint16_t packed = uint16_t(((shown >> 8) & 0xF800) | ((shown >> 5) & 0x07E0) | ((shown >> 3) & 0x001F));
                std::memcpy(at, &packed, 2);
            }
        }
    }
}

// Waits for any render ahead, so no helper step still writes into the player or the sample vector
// once they are gone.
Virtual_Sound::~Virtual_Sound() { settle(); }

bool Virtual_Sound::init(int device, int frequency, Window) {
    calls.push_back("init " + std::to_string(device) + " " + std::to_string(frequency));
    // Fails only when refuse_device is set and the device asked for is not the no-sound one; the
    // call is logged first either way.
    return !(refuse_device && device != No_Sound_Device);
}

void Virtual_Sound::set_volume(int volume) { calls.push_back("set_volume " + std::to_string(volume)); }

void Virtual_Sound::start() { calls.push_back("start"); }

uint32_t Virtual_Sound::load_module(const char* file_name, std::string* reason) {
    settle();
    calls.push_back(std::string("load ") + file_name);
    // With a script no file is read and the handle comes back at once; play then succeeds, but
    // play_from refuses.
    if (position_script)
        return Module_Handle;
    m_player = Module_Player::load(file_name, reason);
    m_playing = false;
    return m_player ? Module_Handle : 0;
}

bool Virtual_Sound::play(uint32_t module) {
    settle();
    calls.push_back("play");
    if (module != Module_Handle || refuse_play || !(position_script || m_player))
        return false;
    m_playing = true;
    return true;
}

void Virtual_Sound::stop_channel(uint32_t) {
    settle();
    calls.push_back("stop_channel");
    m_playing = false;
}

// Packs the order in the low 16 bits and the row in the high 16: order 3, row 10 gives 0x000A0003.
// An unknown handle or a missing player gives 0xFFFFFFFF.
uint32_t Virtual_Sound::position(uint32_t module) {
    if (module != Module_Handle)
        return 0xFFFFFFFF;
    if (position_script)
        return position_script();
    // While a render ahead runs, the player has already moved on, so the position read at the
    // frame's start stands.
    if (m_ahead)
        return m_ahead_position;
    if (!m_player)
        return 0xFFFFFFFF;
    Module_Row now = Heard_Row(*m_player, m_player->rendered(), on_module_end);
    return uint32_t(now.order) | (uint32_t(now.row) << 16);
}

uint32_t Virtual_Sound::set_sync(uint32_t, uint32_t, uint32_t, Sync_Proc, void*) {
    calls.push_back("set_sync");
    return 0;
}

bool Virtual_Sound::play_from(uint32_t module, uint32_t position, uint32_t, bool) {
    settle();
    calls.push_back("play_from");
    if (module != Module_Handle || position_script || !m_player)
        return false;
    // The word is split as position() packs it: order low, row high.
    if (!m_player->seek(int(position & 0xFFFF), int(position >> 16)))
        return false;
    m_playing = true;
    return true;
}

void Virtual_Sound::stop_device() { calls.push_back("stop_device"); }

void Virtual_Sound::free_module(uint32_t) {
    settle();
    calls.push_back("free_module");
    m_player.reset();
    m_playing = false;
}

// Starts a render ahead only when asked for, none is running, a real player plays and no script
// stands in.
void Virtual_Sound::frame_starting(int frames_per_second) {
    if (!render_ahead || m_ahead || !m_playing || !m_player || position_script)
        return;
    // Until the flip the frame reads the position the module has now.
    m_ahead_position = position(Module_Handle);
    m_ahead_heard = m_player->rendered();
    // Takes the count frame_presented will take: at 64 frames a second, remainder 0 gives 689
    // frames with 4 left, and the next frame (4+44100)/64 gives 689 again with 8 left.
    m_ahead_frames = size_t((m_rate_remainder + Module_Player::Sample_Rate) / uint64_t(frames_per_second));
    m_ahead_done = 0;
    m_frame_samples.resize(2 * m_ahead_frames);
    m_ahead = true;
    // Whole blocks a step, so that the player renders the blocks one call
    // would.
    Bands::Start_Aside([this] {
        // Each step renders at most one block into the frame's place in the buffer and reports
        // whether frames remain.
        const size_t frames = std::min(Module_Player::Block_Frames, m_ahead_frames - m_ahead_done);
        m_player->render(m_frame_samples.data() + 2 * m_ahead_done, frames);
        m_ahead_done += frames;
        return m_ahead_done < m_ahead_frames;
    });
}

void Virtual_Sound::settle() {
    if (!m_ahead)
        return;
    Bands::Finish_Aside();
    m_ahead = false;
}

void Virtual_Sound::frame_presented(int frames_per_second) {
    m_rate_remainder += Module_Player::Sample_Rate;
    size_t frames = size_t(m_rate_remainder / uint64_t(frames_per_second));
    m_rate_remainder %= uint64_t(frames_per_second);
    // The ahead render is used only when its count matches this flip's; otherwise it is waited
    // for, and the frame's samples are rendered now from wherever the player stands.
    if (m_ahead && frames == m_ahead_frames) {
        Bands::Finish_Aside();
        m_ahead = false;
    } else {
        settle();
        m_frame_samples.resize(2 * frames);
        // Without a playing module the frame is silence, so on_samples is always handed the full
        // count of frames.
        if (m_playing && m_player)
            m_player->render(m_frame_samples.data(), frames);
        else
            std::fill(m_frame_samples.begin(), m_frame_samples.end(), int16_t(0));
    }
    if (on_samples)
        on_samples(m_frame_samples.data(), frames);
}

void Virtual_Sound::free_device() { calls.push_back("free_device"); }

std::unique_ptr<Module_Player> Virtual_Sound::release_player() {
    settle();
    // The caller takes the player; this device is left with none and not playing, so position then
    // reports 0xFFFFFFFF.
    m_playing = false;
    return std::move(m_player);
}

void Virtual_Sound::adopt_player(std::unique_ptr<Module_Player>&& player) {
    settle();
    m_player = std::move(player);
    // An adopted player plays at once from wherever it stands; a null one leaves the device
    // stopped.
    m_playing = m_player != nullptr;
}

uint64_t Virtual_Sound::heard_sample() {
    // During a render ahead the count from the frame's start is reported, matching what position()
    // reports.
    if (m_ahead)
        return m_ahead_heard;
    return m_player ? m_player->rendered() : 0;
}

Window Virtual_Backend::create_window(const char* class_name, const char* title, int width, int height,
                                      Window_Proc proc) {
    window_class = class_name;
    window_title = title;
    window_width = width;
    window_height = height;
    m_proc = proc;
    return &m_window_token;
}

void Virtual_Backend::show_window(Window) { window_shown = true; }

bool Virtual_Backend::peek_message(Message* message) {
    // Every peek begins the frame's render ahead; a peek leaves the message queued for
    // get_message.
    m_sound.frame_starting(m_frames_per_second);
    if (m_messages.empty())
        return false;
    *message = m_messages.front();
    return true;
}

int Virtual_Backend::get_message(Message* message) {
    if (m_messages.empty())
        return -1;
    *message = m_messages.front();
    m_messages.pop_front();
    // Returns -1 when the queue is empty, 0 for a quit message and 1 otherwise.
    return message->message == Msg_Quit ? 0 : 1;
}

void Virtual_Backend::translate_message(const Message*) {}

intptr_t Virtual_Backend::dispatch_message(const Message* message) {
    if (!m_proc)
        return 0;
    return m_proc(message->window, message->message, message->wparam, message->lparam);
}

intptr_t Virtual_Backend::default_window_proc(Window window, uint32_t message, uintptr_t, intptr_t) {
    // Reacts to the first close only: the window proc hears Msg_Destroy, then a quit with code 0
    // is queued.
    if (message == Msg_Close && !window_destroyed) {
        // Closing the window ends the show through the quit path, code 0.
        window_destroyed = true;
        if (m_proc)
            m_proc(window, Msg_Destroy, 0, 0);
        post_quit_message(0);
    }
    return 0;
}

int16_t Virtual_Backend::async_key_state(int key) {
    if (key != Key_Escape)
        return 0;
    // The high bit reports Escape held, the low bit a press since the last query; reading clears
    // the press.
    int state = (m_escape_down ? 0x8000 : 0) | (m_escape_pressed ? 1 : 0);
    m_escape_pressed = false;
    return int16_t(state);
}

void Virtual_Backend::post_quit_message(int code) {
    m_messages.push_back(Message{&m_window_token, Msg_Quit, uintptr_t(code), 0});
}

void Virtual_Backend::show_cursor(bool show) { cursor_shown = show; }

uint32_t Virtual_Backend::milliseconds() {
    // Base 1000 ms and 90 frames at 60 frames a second give 1000 + 90*1000/60 = 2500.
    return m_base_milliseconds + uint32_t(m_frames_since_base * 1000 / uint64_t(m_frames_per_second));
}

std::unique_ptr<Display> Virtual_Backend::create_display() {
    auto display = std::make_unique<Virtual_Display>(*this);
    m_display = display.get();
    return display;
}

Sound& Virtual_Backend::sound() { return m_sound; }

void Virtual_Backend::post_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    m_messages.push_back(Message{&m_window_token, message, wparam, lparam});
}

void Virtual_Backend::press_escape() { m_escape_pressed = true; }

void Virtual_Backend::set_escape_down(bool down) {
    // A press is recorded on the down edge only, so holding the key reports one press.
    if (down && !m_escape_down)
        m_escape_pressed = true;
    m_escape_down = down;
}

void Virtual_Backend::set_milliseconds(uint32_t milliseconds) {
    m_base_milliseconds = milliseconds;
    m_frames_since_base = 0;
}

void Virtual_Backend::set_frame_rate(int frames_per_second) {
    // Drops a render ahead sized for the old rate, and rebases the clock so the frames already
    // shown keep their old period.
    m_sound.settle();
    set_milliseconds(milliseconds());
    m_frames_per_second = frames_per_second;
}

void Virtual_Backend::frame_presented(Virtual_Display& display) {
    // Both frame counts advance before the sound renders, so on_samples and on_flip see the new
    // frame's clock.
    ++m_frames_since_base;
    ++m_frames_total;
    m_sound.frame_presented(m_frames_per_second);
    if (on_flip)
        on_flip(display);
}

}

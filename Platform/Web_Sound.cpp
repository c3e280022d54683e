/*
 * Every sound call is passed to the page's script through Module.page; the EM_ASYNC_JS ones
 * suspend the program until the page's promise settles, so opening, loading, starting and seeking
 * finish before the call returns. m_loaded and m_playing mirror what the page was last asked to
 * do, and a single module handle, 1, is handed out. When following frames, position() reads
 * m_exact_position, which only frame_presented() moves on, and play_from() refuses; otherwise
 * position() asks the page each time. The calls expected in order are init(), load_module(), then
 * play() or play_from(), and free_module() unloads.
 */
#include "Web_Sound.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace Platform {

namespace {

EM_ASYNC_JS(int, Web_Sound_Open, (), { return (await Module.page.sound_open()) ? 1 : 0; });
EM_JS(void, Web_Sound_Volume, (double volume), { Module.page.sound_volume(volume); });
// 1 when the module plays, or 0 with the reason kept for Web_Sound_Reason.
EM_ASYNC_JS(int, Web_Sound_Load, (const uint8_t* bytes, int size),
            { return (await Module.page.sound_load(HEAPU8.slice(bytes, bytes + size))) ? 1 : 0; });
EM_JS(void, Web_Sound_Reason, (char* text, int size), { stringToUTF8(Module.page.sound_reason, text, size); });
EM_ASYNC_JS(void, Web_Sound_Play, (), { await Module.page.sound_play(); });
EM_JS(void, Web_Sound_Stop, (), { Module.page.sound_stop(); });
// The page's number is made unsigned 32-bit by >>> 0; the order is in the low 16 bits and the row
// in the high 16, as the backend splits it.
EM_JS(uint32_t, Web_Sound_Position, (), { return Module.page.sound_position() >>> 0; });
EM_ASYNC_JS(int, Web_Sound_Seek, (int order, int row), { return (await Module.page.sound_seek(order, row)) ? 1 : 0; });
EM_JS(void, Web_Sound_Unload, (), { Module.page.sound_unload(); });
EM_JS(uint32_t, Web_Exact_Position, (double samples), { return Module.page.exact_position(samples) >>> 0; });

// Reads the whole file in 64 KiB chunks appended to `bytes`. A file that cannot be opened gives
// strerror(errno) as the reason, and a read error gives a fixed reason. An empty file succeeds
// with no bytes, so the caller has to check for that.
bool Read_File(const char* file_name, std::vector<uint8_t>* bytes, std::string* reason) {
    FILE* file = std::fopen(file_name, "rb");
    if (!file) {
        *reason = std::strerror(errno);
        return false;
    }
    uint8_t buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + count);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        *reason = "it cannot be read";
    return !failed;
}

}

// The device is muted only for No_Sound_Device; the frequency and window are not used. A page that
// cannot open sound makes this fail before any volume is sent.
bool Web_Sound::init(int device, int, Window) {
    m_muted = device == No_Sound_Device;
    if (!Web_Sound_Open())
        return false;
    Web_Sound_Volume(m_muted ? 0.0 : m_volume / 100.0);
    return true;
}

void Web_Sound::set_volume(int volume) {
    // The clamped value is kept even while muted; 150 becomes 100 and is sent as 1.0, unless
    // muted, when 0 is sent.
    m_volume = std::clamp(volume, 0, 100);
    Web_Sound_Volume(m_muted ? 0.0 : m_volume / 100.0);
}

// The audio context runs once the play button is pressed.
void Web_Sound::start() {}

// Returns handle 1 on success, or 0 with `reason` set. On success the exact-mode counters restart,
// so the stepped position begins at the top of the module.
uint32_t Web_Sound::load_module(const char* file_name, std::string* reason) {
    std::vector<uint8_t> bytes;
    if (!Read_File(file_name, &bytes, reason))
        return 0;
    if (bytes.empty()) {
        *reason = "the file is empty";
        return 0;
    }
    if (!Web_Sound_Load(bytes.data(), int(bytes.size()))) {
        char text[256];
        // stringToUTF8 writes at most 255 bytes plus the terminator, so a longer reason is cut
        // short.
        Web_Sound_Reason(text, sizeof text);
        *reason = text;
        return 0;
    }
    m_loaded = true;
    m_playing = false;
    m_rendered = 0;
    m_exact_position = 0;
    return Module_Handle;
}

bool Web_Sound::play(uint32_t module) {
    if (module != Module_Handle || !m_loaded)
        return false;
    // Only the first play() starts the page's sound; further calls return true without restarting
    // it.
    if (!m_playing)
        Web_Sound_Play();
    m_playing = true;
    return true;
}

void Web_Sound::stop_channel(uint32_t module) {
    if (module != Module_Handle || !m_playing)
        return;
    Web_Sound_Stop();
    m_playing = false;
}

uint32_t Web_Sound::position(uint32_t module) {
    if (module != Module_Handle || !m_loaded)
        return 0xFFFFFFFF;
    return m_exact ? m_exact_position : Web_Sound_Position();
}

// Syncs are not offered: no sync is ever set, and the call returns 0.
uint32_t Web_Sound::set_sync(uint32_t, uint32_t, uint32_t, Sync_Proc, void*) { return 0; }

// Refused while following frames. `position` holds the order in its low 16 bits and the row in its
// high 16; the seek must succeed before sound starts. The flags and `reset` are ignored.
bool Web_Sound::play_from(uint32_t module, uint32_t position, uint32_t, bool) {
    if (module != Module_Handle || !m_loaded || m_exact)
        return false;
    if (!Web_Sound_Seek(int(position & 0xFFFF), int(position >> 16)))
        return false;
    if (!m_playing)
        Web_Sound_Play();
    m_playing = true;
    return true;
}

void Web_Sound::stop_device() {
    if (m_playing)
        Web_Sound_Stop();
    m_playing = false;
}

void Web_Sound::free_module(uint32_t module) {
    if (module != Module_Handle || !m_loaded)
        return;
    Web_Sound_Unload();
    m_loaded = false;
    m_playing = false;
}

void Web_Sound::free_device() {}

void Web_Sound::follow_frames(bool on) { m_exact = on; }

void Web_Sound::frame_presented(int frames_per_second) {
    if (!m_exact)
        return;
    // The remainder carries a frame's fraction of a sample over, so that the
    // samples add up to real time.
    m_rate_remainder += 44100;
    // `frames` counts samples here. At 60 frames a second each frame adds exactly 735. At 64, the
    // first frame gives 689 with a remainder of 4, and every 16th frame gets one extra sample. The
    // remainder moves on even while nothing plays, but samples are counted only while a module
    // plays.
    uint64_t frames = m_rate_remainder / uint64_t(frames_per_second);
    m_rate_remainder %= uint64_t(frames_per_second);
    if (m_playing && m_loaded) {
        m_rendered += frames;
        m_exact_position = Web_Exact_Position(double(m_rendered));
    }
}

}

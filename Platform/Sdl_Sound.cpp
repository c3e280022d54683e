/*
 * Plays one module through an SDL audio device and tracks how much of it has been heard. SDL's
 * audio callback renders from Module_Player through fill, under m_lock; the main-thread calls that
 * load, start, seek, hand over or adopt the player take the same lock. Heard_Sample turns the last
 * chunk rendered and the clock into an estimate of the frame heard. While silent() holds,
 * advance_silently renders into a scratch buffer to keep the player level with the clock.
 * watch_device, called from position and heard, notices a stopped device, retries every two
 * seconds and reports loss and recovery; m_run is bumped at each break in playback.
 */
#include "Sdl_Sound.h"

#include "Sdl_Hush.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Only a request: the size SDL actually grants, obtained.samples, is the one used afterwards.
constexpr uint16_t Chunk_Frames = 512; // about 12 ms a callback

// Order in the low 16 bits, row in the high 16, the layout play_from decodes; order 3, row 10
// gives 0x000A0003.
uint32_t Position_Word(Module_Row row) { return uint32_t(row.order) | (uint32_t(row.row) << 16); }

}

void Heard_Sample::rendered(uint64_t total, double seconds) {
    // Called from the audio callback after each chunk, under the sound's lock.
    m_rendered = total;
    m_seconds = seconds;
}

uint64_t Heard_Sample::at(double seconds) {
    double since = std::max(0.0, seconds - m_seconds);
    // With chunk 512 and 10,240 frames rendered, the estimate starts at 9,216 and grows with
    // elapsed time, but is capped at 9,728, the start of the newest chunk.
    double estimate = double(m_rendered) - 2.0 * m_chunk + since * Module_Player::Sample_Rate;
    double newest = double(m_rendered) - double(m_chunk);
    estimate = std::min(estimate, newest);
    // The heard frame never moves backwards, even when a later chunk's timing gives a smaller
    // estimate.
    if (estimate > double(m_heard))
        m_heard = uint64_t(estimate);
    return m_heard;
}

Sdl_Sound::Sdl_Sound(std::function<double()> seconds) : m_seconds(std::move(seconds)) {}

Sdl_Sound::~Sdl_Sound() { free_device(); }

bool Sdl_Sound::init(int device, int, Window) {
    free_device();
    // The no-sound device counts as initialised without opening anything, so the module is then
    // played only silently.
    m_no_sound = device == No_Sound_Device;
    if (!m_no_sound && !open_device())
        return false;
    m_initialised = true;
    return true;
}

bool Sdl_Sound::open_device() {
    Sdl_Hush hush;
    // The audio subsystem is started for each open and quit at each close, so every retry starts
    // SDL's audio afresh.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec wanted{};
    wanted.freq = Module_Player::Sample_Rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = Chunk_Frames;
    wanted.callback = Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    uint32_t device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The callback holds the lock while it renders; the device is paused
    // until started, so nothing renders before it is set up.
    std::lock_guard<std::mutex> hold(m_lock);
    m_device = device;
    // The granted chunk size feeds Heard_Sample's latency estimate.
    m_chunk_frames = obtained.samples;
    m_heard = std::make_unique<Heard_Sample>(m_chunk_frames);
    return true;
}

// SDL waits for the audio thread here, which may wait for the lock: the
// lock must not be held.
void Sdl_Sound::close_device() {
    if (m_device == 0)
        return;
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// From the main thread's queries, so that a loss is seen and a new device
// tried as the show goes on. The sound system may come back under another
// driver, so SDL's audio starts afresh for every try.
void Sdl_Sound::watch_device() {
    if (!m_initialised || m_no_sound)
        return;
    constexpr double Retry_Seconds = 2.0;
    // A stopped status on an open device is taken as the output having been lost.
    if (m_device != 0 && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
        close_device();
        // The lock is taken only after close_device, which waits for the callback, and the
        // callback itself takes the lock.
        std::lock_guard<std::mutex> hold(m_lock);
        m_lost = true;
        m_heard.reset();
        // What the device held unplayed is skipped: the module goes on from
        // the sample rendered last.
        if (m_player)
            start_silent_run();
        m_next_try = m_seconds() + Retry_Seconds;
    } else if (m_device == 0 && m_seconds() >= m_next_try) {
        m_next_try = m_seconds() + Retry_Seconds;
        if (!open_device())
            return;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_lost = false;
            if (m_player) {
                // The player first catches up on the time that passed silently, so the new
                // estimate starts from where the module now is.
                advance_silently();
                m_heard = std::make_unique<Heard_Sample>(m_chunk_frames, m_player->rendered(), m_seconds());
                // Recovery is reported only once Sample_Rate frames, one second of sound, have
                // been rendered since this point.
                m_found_at = m_player->rendered();
            }
            ++m_run;
        }
        if (m_started)
            SDL_PauseAudioDevice(m_device, 0);
    }
    if (!m_lost && !m_said_lost)
        return;
    bool say;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const bool settled = !m_lost && m_player && m_player->rendered() >= m_found_at + Module_Player::Sample_Rate;
        // A loss is reported as soon as it is seen; a recovery only once the device is back and
        // settled. Each state is reported only once.
        say = m_lost ? !m_said_lost : m_said_lost && settled;
    }
    if (say) {
        m_said_lost = !m_said_lost;
        // The callback runs without the lock held.
        if (on_output_change)
            on_output_change(m_said_lost);
    }
}

void Sdl_Sound::set_volume(int volume) {
    std::lock_guard<std::mutex> hold(m_lock);
    // fill scales each sample by volume / 100, so 50 halves it and 0 silences it.
    m_volume = std::clamp(volume, 0, 100);
}

void Sdl_Sound::start() {
    m_started = true;
    if (m_device != 0)
        SDL_PauseAudioDevice(m_device, 0);
}

uint32_t Sdl_Sound::load_module(const char* file_name, std::string* reason) {
    std::unique_ptr<Module_Player> player = Module_Player::load(file_name, reason);
    if (!player)
        return 0;
    std::lock_guard<std::mutex> hold(m_lock);
    m_player = std::move(player);
    m_playing = false;
    // A new module restarts the heard estimate and starts a new run.
    ++m_run;
    if (m_device != 0)
        m_heard = std::make_unique<Heard_Sample>(m_chunk_frames);
    return Module_Handle;
}

bool Sdl_Sound::play(uint32_t module) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (module != Module_Handle || !m_player || !m_initialised)
        return false;
    // Playing while already playing neither restarts the silent run nor bumps the run.
    if (!m_playing) {
        start_silent_run();
        ++m_run;
    }
    m_playing = true;
    return true;
}

void Sdl_Sound::stop_channel(uint32_t module) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (module != Module_Handle || !m_playing)
        return;
    // Any silent time is rendered before stopping, so the position stops where the clock reached.
    if (silent())
        advance_silently();
    m_playing = false;
}

uint32_t Sdl_Sound::position(uint32_t module) {
    watch_device();
    std::lock_guard<std::mutex> hold(m_lock);
    if (module != Module_Handle || !m_player)
        return 0xFFFFFFFF;
    // 0xFFFFFFFF stands for no module or a wrong handle.
    return Position_Word(Heard_Row(*m_player, heard_now(), on_module_end));
}

uint64_t Sdl_Sound::heard_now() {
    // Callers hold the lock and have made sure a player exists.
    if (silent()) {
        advance_silently();
        return m_player->rendered();
    }
    return m_heard ? m_heard->at(m_seconds()) : 0;
}

uint64_t Sdl_Sound::heard_sample() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_player ? heard_now() : 0;
}

bool Sdl_Sound::output_lost() { return m_said_lost; }

Sound_Heard Sdl_Sound::heard() {
    watch_device();
    std::lock_guard<std::mutex> hold(m_lock);
    Sound_Heard heard;
    // Seconds stay 0 unless the module is playing out of a device.
    heard.playing = m_player && m_playing && !silent() && m_device != 0;
    heard.seconds = heard.playing ? double(heard_now()) / Module_Player::Sample_Rate : 0.0;
    heard.run = m_run;
    return heard;
}

std::unique_ptr<Module_Player> Sdl_Sound::release_player() {
    std::lock_guard<std::mutex> hold(m_lock);
    // Any silent time is rendered before handing over, so the new owner gets the player at the
    // current point.
    if (silent())
        advance_silently();
    m_playing = false;
    return std::move(m_player);
}

void Sdl_Sound::adopt_player(std::unique_ptr<Module_Player>&& player) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_player = std::move(player);
    // Adopting null just stops playback; otherwise the module plays on from the player's rendered
    // position as a new run.
    m_playing = m_player != nullptr;
    if (!m_player)
        return;
    start_silent_run();
    ++m_run;
    if (m_device != 0)
        m_heard = std::make_unique<Heard_Sample>(m_chunk_frames, m_player->rendered(), m_seconds());
}

uint32_t Sdl_Sound::set_sync(uint32_t, uint32_t, uint32_t, Sync_Proc, void*) { return 0; }

bool Sdl_Sound::play_from(uint32_t module, uint32_t position, uint32_t, bool) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (module != Module_Handle || !m_player || !m_initialised)
        return false;
    if (silent())
        advance_silently();
    // Decodes the word Position_Word builds: order from the low 16 bits, row from the high 16.
    if (!m_player->seek(int(position & 0xFFFF), int(position >> 16)))
        return false;
    start_silent_run();
    ++m_run;
    m_playing = true;
    return true;
}

void Sdl_Sound::stop_device() {
    m_started = false;
    if (m_device != 0)
        SDL_PauseAudioDevice(m_device, 1);
}

void Sdl_Sound::free_module(uint32_t module) {
    if (module != Module_Handle)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_player.reset();
    m_playing = false;
}

void Sdl_Sound::free_device() {
    close_device();
    m_heard.reset();
    m_initialised = false;
    m_lost = false;
    m_said_lost = false;
}

void Sdl_Sound::Fill(void* self, uint8_t* stream, int bytes) {
    // Each frame is two 16-bit channels, 4 bytes.
    static_cast<Sdl_Sound*>(self)->fill(reinterpret_cast<int16_t*>(stream), size_t(bytes) / 4);
}

void Sdl_Sound::fill(int16_t* stereo, size_t frames) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_playing || !m_player) {
        // Silence leaves the heard estimate as it was.
        std::fill(stereo, stereo + 2 * frames, int16_t(0));
        return;
    }
    m_player->render(stereo, frames);
    if (m_volume < 100)
        for (size_t i = 0; i < 2 * frames; ++i)
            stereo[i] = int16_t(stereo[i] * m_volume / 100);
    if (m_heard)
        m_heard->rendered(m_player->rendered(), m_seconds());
}

void Sdl_Sound::start_silent_run() {
    // Marks where and when the current silent stretch began.
    m_silent_base = m_player->rendered();
    m_silent_since = m_seconds();
}

void Sdl_Sound::advance_silently() {
    if (!m_playing)
        return;
    double since = std::max(0.0, m_seconds() - m_silent_since);
    uint64_t target = m_silent_base + uint64_t(since * Module_Player::Sample_Rate);
    while (m_player->rendered() < target) {
        // Renders in pieces of at most 4096 frames, so the scratch buffer stays small. 6,000
        // frames behind gives pieces of 4,096 and 1,904.
        size_t frames = size_t(std::min<uint64_t>(target - m_player->rendered(), 4096));
        m_scratch.resize(2 * frames);
        m_player->render(m_scratch.data(), frames);
    }
}

}

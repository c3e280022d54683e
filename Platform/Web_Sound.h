#pragma once

// The sound device of the show in a web browser: libopenmpt in WebAssembly
// plays the module in the page's AudioWorklet, and the position is the row
// the listener hears now, by the audio context's output clock (the page's
// script keeps the rows the worklet rendered and when). The browser starts
// sound only after a gesture, so play() waits for the page's play button.
// The no-sound device plays muted. In exact mode the position follows the
// frames instead: a second libopenmpt on the page renders the module
// silently, 44100 / 60 samples a frame, as the virtual backend does.

#include "Platform.h"

#include <cstdint>

namespace Platform {

class Web_Sound : public Sound {
public:
    explicit Web_Sound(bool exact) : m_exact(exact) {}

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

    // Exact mode: one frame has been shown.
    void frame_presented(int frames_per_second);
    // Whether the position follows the frames, as in exact mode; a start
    // elsewhere follows them until it is reached, and then plays from there.
    void follow_frames(bool on);
    bool playing() const { return m_playing; }

private:
    static constexpr uint32_t Module_Handle = 1;
    bool m_exact;
    bool m_muted = false;
    int m_volume = 100;
    bool m_loaded = false;
    bool m_playing = false;
    // Exact mode: samples rendered, the remainder of a frame's share, and the
    // position after them.
    uint64_t m_rendered = 0;
    uint64_t m_rate_remainder = 0;
    uint32_t m_exact_position = 0;
};

}

#include "Show_Capture.h"

#include "Demo.h"
#include "Message_Pump.h"
#include "Music.h"
#include "Virtual_Backend.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// The frame loop lets the message pump peek once per frame, after the timer's
// reading and before the scene draws: the moment to note what is heard. The
// virtual clock stands still within a frame, so the position read here is
// the one the loop chose its scene by.
class Capture_Backend : public Platform::Virtual_Backend {
public:
    bool peek_message(Platform::Message* message) override {
        if (Music* music = Music::instance()) {
            order = music->order();
            row = music->row();
            chosen_slot = Scene_Slot(music->position().m_order, chosen_slot);
            slot = chosen_slot;
        }
        drawing_from = std::chrono::steady_clock::now();
        return Platform::Virtual_Backend::peek_message(message);
    }

    int order = -1;
    int row = -1;
    int slot = -1;
    std::chrono::steady_clock::time_point drawing_from, drawing_to;

private:
    int chosen_slot = 0; // where the frame loop starts
};

struct Backend_In_Use {
    explicit Backend_In_Use(Platform::Backend* backend) { Platform::Use_Backend(backend); }
    ~Backend_In_Use() { Platform::Use_Backend(nullptr); }
};

}

int Capture_Show(const Capture_Settings& settings, const std::function<void(const Shown_Frame&)>& on_frame) {
    Capture_Backend backend;
    backend.set_frame_rate(settings.frames_per_second);
    // The frame loop changes nothing of the sound between a frame's pump and
    // its flip.
    backend.virtual_sound().render_ahead = true;
    std::vector<int16_t> samples;
    backend.virtual_sound().on_samples = [&](const int16_t* stereo, size_t frames) {
        samples.assign(stereo, stereo + 2 * frames);
    };
    backend.on_lock = [&] { backend.drawing_to = std::chrono::steady_clock::now(); };
    bool started = !settings.from;
    uint64_t kept = 0;
    backend.on_flip = [&](Platform::Virtual_Display& display) {
        started = started || At_Or_Past({backend.order, backend.row}, *settings.from);
        Shown_Frame frame{backend.frames() - 1,
                          settings.frames_per_second,
                          backend.order,
                          backend.row,
                          backend.slot,
                          display.width,
                          display.height,
                          display.pitch,
                          display.front_buffer.data(),
                          samples.data(),
                          samples.size() / 2,
                          std::chrono::duration<double>(backend.drawing_to - backend.drawing_from).count(),
                          !started};
        on_frame(frame);
        samples.clear();
        kept += started;
        // A quit message ends the loop at the pump of the next frame, before
        // anything more is drawn.
        if (settings.frame_limit != 0 && kept == settings.frame_limit)
            backend.post_quit_message(0);
    };
    // The show waits for order 36; a module that ends before it would keep
    // the capture going for ever, drawing the last scene to silence.
    backend.virtual_sound().on_module_end = [&](int order, int row) {
        std::fprintf(stderr,
                     "zizo-capture: the module ended at order %d, row %d, before order 36: the capture "
                     "ends there\n",
                     order, row);
        backend.post_quit_message(0);
    };
    Backend_In_Use in_use(&backend);
    return WinMain(nullptr, nullptr, "", 1);
}

#include "Frame_Light.h"

#include "Module_Player.h"
#include "Show_Capture.h"

#include <stdexcept>

std::vector<Frame_Light> Capture_Lights() {
    std::vector<Frame_Light> lights;
    // A frame is seen while its own sound plays, so it is first seen when
    // the sound of the frames before it has been heard.
    uint64_t heard = 0;
    const int code = Capture_Show(Capture_Settings{}, [&](const Shown_Frame& frame) {
        if (frame.slot < 0) return;
        uint64_t sum = 0;
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* pixel = frame.pixels + size_t(y) * size_t(frame.pitch);
            for (int x = 0; x < frame.width; ++x, pixel += 4) sum += pixel[0] + pixel[1] + pixel[2];
        }
        lights.push_back(Frame_Light{frame.index, double(heard) / Platform::Module_Player::Sample_Rate,
                                     frame.order, frame.row, frame.slot,
                                     double(sum) / (3.0 * frame.width * frame.height)});
        heard += frame.sample_frames;
    });
    if (code != 0) throw std::runtime_error("the show ended with code " + std::to_string(code));
    return lights;
}

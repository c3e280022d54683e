#pragma once

// How bright each frame of the show is, and when it is seen.

#include <cstdint>
#include <vector>

struct Frame_Light {
    uint64_t index;
    double seconds;  // when the frame is first seen, on the module's clock
    int order;       // the row heard while it was drawn
    int row;
    int slot;
    double light;  // the mean of red, green and blue over the frame, 0 to 255
};

// Plays the show in the current directory and measures every frame drawn
// after the music starts (the letterbox picture before it is left out).
std::vector<Frame_Light> Capture_Lights();

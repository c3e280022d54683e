#pragma once

// Flashes of the shown picture, measured as photosensitive epilepsy
// guidelines define them (WCAG 2.x success criterion 2.3.1, "general flash
// and red flash thresholds"; ITU-R BT.1702):
// - relative luminance L = 0.2126 R + 0.7152 G + 0.0722 B of the sRGB
//   channels made linear (c/12.92 up to 0.03928, else ((c+0.055)/1.055)^2.4;
//   the later 0.04045 falls between the same 8-bit levels);
// - a transition is the change between a peak and the next valley (or a
//   valley and the next peak) of a point's luminance over time; it counts
//   when it is at least 0.1 and the darker of its two ends is below 0.8;
// - a red transition is one of max(0, R-G-B) x 320 (R, G, B linear) by more
//   than 20 where one end is a saturated red, R/(R+G+B) >= 0.8;
// - a flash is a pair of opposing transitions, and the screen flashes when
//   its mean makes a transition while at least a quarter of it makes one in
//   the same direction: the broadcast guidelines' 25% of the displayed
//   screen, since the show is watched full-screen like a programme;
// - more than 3 flashes (6 transitions) within any one second fail; 2 to 3
//   flashes a second kept up for 5 s are the extended failure.
// Each point is followed from turning point to turning point, so that a flash
// fading out over many frames counts as a transition like a sudden one. A
// picture moving over the screen keeps its mean and so is no flash; the price
// is that two large areas swapping their light in step are not seen either.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

enum class Flash_Verdict { pass, warning, extended_failure, failure };

const char* Verdict_Name(Flash_Verdict verdict);

struct Flash_Reading {
    // The share of the screen, 0 to 1, making a luminance (red) transition
    // in this frame, in the direction that has more of it.
    double luminance_area = 0;
    double red_area = 0;
    // Transitions of the screen within the second that ends with this frame.
    int luminance_transitions = 0;
    int red_transitions = 0;
    Flash_Verdict verdict = Flash_Verdict::pass;
};

class Flash_Analysis {
public:
    explicit Flash_Analysis(int frames_per_second);
    // pixels: rows of bytes blue, green, red, alpha; every frame the same size.
    Flash_Reading frame(const uint8_t* pixels, int width, int height, int pitch);

private:
    // A point's signal between turning points.
    // from, to, and whether each is a saturated red
    using Transition_Rule = bool (*)(float, float, bool, bool);
    struct Run {
        float turn = 0;        // the value at the last peak or valley
        float last = 0;        // the value in the frame before
        int8_t direction = 0;  // +1 rising, -1 falling, 0 not yet moved
        bool turn_red = false; // the turning point was a saturated red
        bool last_red = false;
        // Takes this frame's value; returns the direction it moves in when
        // the run since the last turning point has become a transition.
        int step(float value, bool red, Transition_Rule is_transition);
    };

    // The screen's transitions of one kind.
    struct Screen_Transitions {
        int last_direction = 0;
        std::deque<uint64_t> frames; // those within the last second
        // Counts a transition when the direction turns; returns how many
        // lie within the second ending at frame.
        int add(int direction, uint64_t frame, int frames_per_second);
    };

    int m_frames_per_second;
    uint64_t m_frame = 0;
    std::vector<Run> m_luminance, m_red; // one per pixel
    Run m_screen_light, m_screen_red;    // the screen's mean
    Screen_Transitions m_luminance_screen, m_red_screen;
    uint64_t m_two_flash_frames = 0; // in a row, with 2 or more flashes a second
};

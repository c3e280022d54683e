#pragma once

// The show's clock in real time. It runs with the monotonic clock, but while
// a sound device plays it is tied to the sound heard: pulled gently towards
// it, held where it is (never turned back) rather than run ahead of the sound
// by more than a little, and moved on at once when it falls far behind. So a
// stop of the whole process (Ctrl-Z, a debugger), a stall of the audio or
// starvation cannot leave the picture's motion apart from the music. While
// nothing plays, or nothing is heard (no device, or the device lost), the
// clock runs alone.

#include <cstdint>

namespace Platform {

// What the sound says at a clock reading.
struct Sound_Heard {
    bool playing = false; // a device plays the module: `seconds` can be followed
    double seconds = 0.0; // of the module, heard now
    // Which spell of playing this is. A new one (a start, a seek, a resume,
    // a new device) takes the clock's distance to the sound afresh.
    uint64_t run = 0;
};

class Sound_Clock {
public:
    // How much faster or slower than the monotonic clock the pull may run.
    static constexpr double Pull = 0.1;
    // How far the clock may run ahead of the sound before it waits for it:
    // a little more than the device's callbacks wander.
    static constexpr double Most_Ahead = 0.05;
    // How far it may fall behind before it moves on at once.
    static constexpr double Most_Behind = 0.25;

    // The show's seconds at `wall` seconds of the monotonic clock: 0 at the
    // first reading, never less than the reading before.
    double read(double wall, const Sound_Heard& heard);

private:
    bool m_started = false;
    double m_wall = 0.0;
    double m_seconds = 0.0;
    bool m_following = false;
    uint64_t m_run = 0;
    double m_distance = 0.0; // the clock's seconds less the sound's, while following
};

}

/*
 * Advances the show's seconds with monotonic time, steering them while a run is followed towards
 * the heard seconds plus the distance taken at the run's start.
 */
#include "Sound_Clock.h"

#include <algorithm>

namespace Platform {

double Sound_Clock::read(double wall, const Sound_Heard& heard) {
    const double elapsed = m_started ? std::max(0.0, wall - m_wall) : 0.0;
    m_started = true;
    m_wall = wall;
    double next = m_seconds + elapsed;
    if (!heard.playing) {
        m_following = false;
    } else if (!m_following || heard.run != m_run) {
        m_following = true;
        m_run = heard.run;
        m_distance = next - heard.seconds;
    } else {
        const double target = heard.seconds + m_distance;
        // Pull bounds the step: after 0.5 s, with the target 0.2 s ahead, next gains only 0.05 s.
        next += std::clamp(target - next, -Pull * elapsed, Pull * elapsed);
        if (next > target + Most_Ahead)
            next = std::max(m_seconds, target + Most_Ahead);
        else if (next < target - Most_Behind)
            next = target;
    }
    m_seconds = next;
    return m_seconds;
}

}

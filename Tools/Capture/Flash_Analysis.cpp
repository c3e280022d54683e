/*
 * Measures, frame by frame, how much of a blue-green-red-alpha picture flashes and how often the
 * whole screen does, and turns that into a verdict. Each byte is made linear through a lookup
 * table. Every point's luminance and redness feeds its own Run, which remembers the last turning
 * point and reports a direction while the change since then is a transition. The per-point
 * directions are tallied. The screen's mean, kept in two more Runs, counts as a screen transition
 * only when a quarter of the points move its way, and Screen_Transitions keeps those of the last
 * second. The first frame only primes all Runs.
 */
#include "Flash_Analysis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double Flash_Area = 0.25;
constexpr float Luminance_Change = 0.1f;
constexpr float Darker_Below = 0.8f;
constexpr float Red_Change = 20;
constexpr int Failing_Transitions = 7;  // more than 3 flashes
constexpr int Two_Flash_Transitions = 4;
constexpr int Extended_Seconds = 5;

// Built once on first use: entry n is the linear sRGB value of level n/255, so level 0 gives 0 and
// level 255 gives 1.
const std::array<float, 256>& Linear() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> linear{};
        for (int level = 0; level < 256; ++level) {
            const double c = level / 255.0;
            linear[size_t(level)] = float(c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return linear;
    }();
    return table;
}

// Zero for any colour whose red does not exceed green plus blue; linear red 1 with no green or
// blue gives 320, so the threshold of 20 is a change of 0.0625 in r-g-b.
float Redness(float r, float g, float b) { return std::max(0.0f, r - g - b) * 320; }

// r > 0 keeps black from counting as saturated red, since 0 >= 0.8 * 0 would hold.
bool Saturated_Red(float r, float g, float b) { return r > 0 && r >= 0.8f * (r + g + b); }

bool Luminance_Transition(float from, float to, bool, bool) {
    return std::fabs(to - from) >= Luminance_Change && std::min(from, to) < Darker_Below;
}

// Unlike the luminance rule the change must strictly exceed the threshold, and one saturated end
// is enough.
bool Red_Transition(float from, float to, bool from_red, bool to_red) {
    return std::fabs(to - from) > Red_Change && (from_red || to_red);
}

// The screen turns with its mean when enough of it turns the same way.
int Screen_Direction(int moving, const int moves[3], size_t points) {
    // moves[0] counts falling points and moves[2] rising ones; e.g. with 1000 points and the mean
    // rising, 250 rising points return +1 and 249 return 0.
    return moving != 0 && moves[1 + moving] >= Flash_Area * double(points) ? moving : 0;
}

}

const char* Verdict_Name(Flash_Verdict verdict) {
    switch (verdict) {
    case Flash_Verdict::pass: return "pass";
    case Flash_Verdict::warning: return "warning";
    case Flash_Verdict::extended_failure: return "extended failure";
    case Flash_Verdict::failure: return "failure";
    }
    return "?";
}

Flash_Analysis::Flash_Analysis(int frames_per_second) : m_frames_per_second(frames_per_second) {}

// Reports the direction on every frame while the run qualifies, not once; e.g. luminance 0.1, 0.3,
// 0.5 sets turn to 0.1 at 0.3 and returns +1 there and again at 0.5, and Screen_Transitions::add
// counts such repeats once.
int Flash_Analysis::Run::step(float value, bool red, Transition_Rule is_transition) {
    const float before = last;
    const bool before_red = last_red;
    last = value;
    last_red = red;
    // An unchanged value neither turns the run nor reports, so a plateau does not move the turning
    // point.
    if (value == before)
        return 0;
    const int8_t moving = value > before ? 1 : -1;
    if (moving != direction) {
        direction = moving;
        // The previous frame's value is the peak or valley where the direction changed.
        turn = before;
        turn_red = before_red;
    }
    return is_transition(turn, value, turn_red, red) ? moving : 0;
}

// A zero direction does not reset last_direction, so rise, pause, rise counts one transition; only
// an opposing direction adds another.
int Flash_Analysis::Screen_Transitions::add(int direction, uint64_t frame, int frames_per_second) {
    if (direction != 0 && direction != last_direction) {
        last_direction = direction;
        frames.push_back(frame);
    }
    // At 60 fps a transition at frame 100 stays counted through frame 159 and is dropped at frame
    // 160.
    while (!frames.empty() && frames.front() + uint64_t(frames_per_second) <= frame)
        frames.pop_front();
    return int(frames.size());
}

Flash_Reading Flash_Analysis::frame(const uint8_t* pixels, int width, int height, int pitch) {
    const std::array<float, 256>& linear = Linear();
    const size_t points = size_t(width) * size_t(height);
    // Taken before the resize, so it holds only for the first frame ever analysed.
    const bool first = m_luminance.empty();
    m_luminance.resize(points);
    m_red.resize(points);
    int luminance_moves[3] = {}, red_moves[3] = {}; // falling, still, rising
    double light_sum = 0, red_sum = 0, green_sum = 0, blue_sum = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* pixel = pixels + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x, pixel += 4) {
            const float b = linear[pixel[0]], g = linear[pixel[1]], r = linear[pixel[2]];
            const float luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
            light_sum += luminance;
            red_sum += r;
            green_sum += g;
            blue_sum += b;
            Run& light = m_luminance[size_t(y) * size_t(width) + size_t(x)];
            Run& red = m_red[size_t(y) * size_t(width) + size_t(x)];
            const float redness = Redness(r, g, b);
            const bool saturated = Saturated_Red(r, g, b);
            if (first) {
                light = Run{luminance, luminance, 0, false, false};
                red = Run{redness, redness, 0, saturated, saturated};
                continue;
            }
            // step returns -1, 0 or +1, which indexes falling, still or rising.
            ++luminance_moves[1 + light.step(luminance, false, Luminance_Transition)];
            ++red_moves[1 + red.step(redness, saturated, Red_Transition)];
        }
    }
    // Points that swap their light among themselves, as a picture moving
    // over the screen does, leave the screen's mean where it was.
    const float light = float(light_sum / double(points)), r = float(red_sum / double(points)),
                g = float(green_sum / double(points)), b = float(blue_sum / double(points));
    // The first reading is a pass with zero areas and counts; the frame counter still advances.
    if (first) {
        m_screen_light = Run{light, light, 0, false, false};
        m_screen_red = Run{Redness(r, g, b), Redness(r, g, b), 0, Saturated_Red(r, g, b), Saturated_Red(r, g, b)};
        ++m_frame;
        return Flash_Reading{};
    }
    const int light_moving = m_screen_light.step(light, false, Luminance_Transition);
    const int red_moving = m_screen_red.step(Redness(r, g, b), Saturated_Red(r, g, b), Red_Transition);

    Flash_Reading reading;
    // E.g. 300 falling and 500 rising points out of 2000 give an area of 0.25.
    reading.luminance_area = std::max(luminance_moves[0], luminance_moves[2]) / double(points);
    reading.red_area = std::max(red_moves[0], red_moves[2]) / double(points);
    reading.luminance_transitions = m_luminance_screen.add(Screen_Direction(light_moving, luminance_moves, points),
                                                           m_frame, m_frames_per_second);
    reading.red_transitions =
        m_red_screen.add(Screen_Direction(red_moving, red_moves, points), m_frame, m_frames_per_second);
    ++m_frame;

    const int most = std::max(reading.luminance_transitions, reading.red_transitions);
    // Frames in a row with at least 4 screen transitions in the last second, of the worse kind;
    // any frame below that resets it.
    m_two_flash_frames = most >= Two_Flash_Transitions ? m_two_flash_frames + 1 : 0;
    // Checked from most severe down: at 60 fps, 300 such frames in a row are the extended failure,
    // and 4 to 6 transitions alone only warn.
    if (most >= Failing_Transitions)
        reading.verdict = Flash_Verdict::failure;
    else if (m_two_flash_frames >= uint64_t(Extended_Seconds * m_frames_per_second))
        reading.verdict = Flash_Verdict::extended_failure;
    else if (most >= Two_Flash_Transitions)
        reading.verdict = Flash_Verdict::warning;
    return reading;
}

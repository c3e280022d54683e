/*
 * The constructor sizes two point arrays, fill_type0_points lays the model out, advance rotates it
 * into m_rotated each update, and draw_type1_lines joins consecutive rotated pairs into segments
 * about the screen centre; the free functions brighten colours on the beat.
 */
#include "Wire_Figure.h"

#include "Draw_Line.h"
#include "Music.h"
#include "Show_Maths.h"
#include "Timer.h"

#include <algorithm>

Wire_Figure::Wire_Figure(Screen* screen, const Scene_Params* params)
    : m_screen(screen), m_phase(0.0f), m_line_colour(params->m_colour), m_params(*params), m_scale(1.0f),
      m_speed(0.004f), m_boost(1.0f) {
    m_points.resize(2 * size_t(m_params.m_count));
    m_rotated.resize(2 * size_t(m_params.m_count));
}

void Wire_Figure::fill_type0_points() {
    const double n = m_params.m_count;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const float a = float(7.0 * Show_Maths::sin(17.0 * Pi * double(i) / n));
        const double b = 7.0 * Show_Maths::cos(20.0 * Pi * double(i) / n);
        // k runs from 0.1 to 1.9 with the point's angle, so the curve swells into three lobes.
        const double k = 1.0 + 0.9 * Show_Maths::sin(3.0 * Show_Maths::atan2(double(a), b));
        m_points[i] = {float(a * k), float(b * k)};
    }
}

void Wire_Figure::advance(float& update_time) {
    const double now = Timer::instance()->seconds();
    // update_time is reset from a second clock reading, so the time between the two readings is
    // not counted.
    m_phase = float(m_phase + (now - update_time) * m_boost * m_speed);
    update_time = float(Timer::instance()->seconds());

    const float s = float(Show_Maths::sin(14.0 * m_phase));
    const float co = float(Show_Maths::cos(14.0 * m_phase));
    for (size_t i = 0; i < m_points.size(); ++i) {
        const Wire_Point p = m_points[i];
        // A rotation by a quarter turn less 14 × phase.
        m_rotated[i] = {s * p.x - co * p.y, co * p.x + s * p.y};
    }

    // Runs once: after it m_scale is 1.3, so the test fails.
    if (Music::instance()->order() >= 4 && !(m_scale > 1.0f)) {
        m_scale = 1.3f;
        m_speed = 0.01f;
    }
}

void Wire_Figure::draw_type1_lines(uint32_t colour) {
    const double theta = m_phase;
    // Each end of a segment has its own stretch: ax 7 to 13, ay 5 to 15, bx 4 to 16, by 8 to 12.
    const float ax = float(10.0 + 3.0 * Show_Maths::sin(14.0 * theta));
    const float ay = float(10.0 + 5.0 * Show_Maths::cos(13.5 * theta));
    const float bx = float(10.0 + 6.0 * Show_Maths::sin(7.6 * theta));
    const float by = float(10.0 - 2.0 * Show_Maths::cos(17.0 * theta));
    const float w2 = float(m_screen->width() / 2);
    const float h2 = float(m_screen->height() / 2);
    std::vector<Line_Segment> segments(m_params.m_count);
    for (size_t k = 0; k < m_params.m_count; ++k) {
        const Wire_Point p = m_rotated[2 * k];
        const Wire_Point q = m_rotated[2 * k + 1];
        segments[k] = {p.x * ax + w2, p.y * ay + h2, q.x * bx + w2, q.y * by + h2};
    }
    Draw_Lines(m_screen, segments, colour);
}

void Trigger_Beat_Flash(float& flash, int seen_row, int order, int row) {
    const bool beat = order == 0 ? row % 4 == 0 : row % 2 == 0;
    // Comparing with seen_row keeps a row that lasts several frames from restarting the flash.
    if (beat && row != seen_row)
        flash = 1.2f;
}

uint32_t Scale_Colour(uint32_t colour, float flash) {
    // Byte 200 at flash 1.2 gives 240; 220 gives 264, held at 255.
    auto scale = [flash](uint32_t byte) { return uint32_t(std::min(int(float(byte) * flash), 255)); };
    return 0xFF000000 | scale((colour >> 16) & 0xFF) << 16 | scale((colour >> 8) & 0xFF) << 8 | scale(colour & 0xFF);
}

/*
 * Draws a tunnel by casting one ray per grid vertex from a moving eye onto a circle around the
 * depth axis, reshaped by a factor that depends on the angle. Each hit's depth, angle around the
 * axis and light are stored as fixed-point vertex values for the grid. Each update reads the
 * music's order and row: handle_events sets flashes, kicks and swings on given rows, aim_camera
 * and turn_camera place the eye and forward vector, the rays are cast, and the effects then decay.
 * From order 14 the view turns by a ramp read from per-order tables, and from order 18 a growing
 * fade brings in a closing picture, added row by row. Much of the state is static, shared by every
 * instance and kept across frames.
 */
#include "Tunnel_Part.h"

#include "Atan2_Each.h"
#include "Bands.h"
#include "Colour.h"
#include "Fixed_Point.h"
#include "Music.h"
#include "Picture_Check.h"
#include "Show_Maths.h"
#include "Timer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Each entry is a start row, an end row, a start value and an end value, as Ramp_Value reads them;
// a start row of -1 ends the table.
const Ramp_Segment s_ramp_default[] = {
    {0, 1, 1.0f, 0.5f},     {1, 12, 0.5f, 0.5f},  {12, 18, 0.3f, 0.3f}, {18, 29, 0.3f, 0.0f},
    {44, 48, 0.86f, 0.86f}, {48, 63, 0.86f, 0.0f}, {-1, 0, 0.0f, 0.0f},
};

const Ramp_Segment s_ramp_15[] = {
    {0, 2, 1.5f, 1.5f},     {2, 3, 1.5f, 0.75f},  {3, 6, 0.75f, 0.75f},   {6, 18, 0.34f, 0.24f},
    {18, 29, 0.24f, 0.0f}, {44, 48, 0.22f, 0.22f}, {48, 63, 0.22f, 1.4f}, {-1, 0, 0.0f, 0.0f},
};

const Ramp_Segment s_ramp_16[] = {
    {0, 3, 2.0f, 1.0f},     {3, 6, 2.0f, 1.0f},   {6, 7, 0.6f, 0.3f}, {18, 29, 0.3f, 0.0f},
    {44, 48, 0.86f, 0.86f}, {48, 63, 0.86f, 0.0f}, {-1, 0, 0.0f, 0.0f},
};

const Ramp_Segment s_ramp_17[] = {
    {0, 1, 1.5f, 1.5f},    {1, 2, 1.5f, 1.5f},     {2, 3, 0.75f, 0.75f},   {3, 4, 1.6f, 1.5f},
    {4, 5, 1.6f, 1.5f},    {5, 6, 1.6f, 1.5f},     {6, 18, 0.34f, 0.24f},  {18, 29, 0.24f, 0.0f},
    {44, 48, 0.22f, 0.22f}, {48, 63, 0.22f, 1.4f}, {-1, 0, 0.0f, 0.0f},
};

namespace {

// The grid's top row on a 480-row screen; the closing picture is laid from it.
constexpr int Picture_Top = 56;
constexpr float Seconds_Per_Row = 87.609f * 0.001f;

constexpr const char* Picture_File = "texture/mafia_368.jpg";
const char* const Texture_Files[3] = {"texture/teksture_krazy.jpg", "texture/teksture.jpg",
                                      "texture/trash_punanen.jpg"};

int s_ramp_row = -1;
float s_ramp_start = 0.0f;
float s_ramp_length = 0.0f;

Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 operator*(Vector3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vector3 operator/(Vector3 a, float k) { return {a.x / k, a.y / k, a.z / k}; }

Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

uint32_t Rotate_Right(uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }

const Ramp_Segment* Ramp_Table(int order) {
    switch (order) {
    case 15:
        return s_ramp_15;
    case 16:
        return s_ramp_16;
    case 17:
        return s_ramp_17;
    default:
        return s_ramp_default;
    }
}

}

// Finds the segment whose rows, start included and end excluded, hold the current row; in the
// default table, a row from 29 to 43 falls in no segment and gives 0.
float Ramp_Value() {
    const Music_Position position = Music::instance()->position();
    const int row = position.m_row;
    const Ramp_Segment* segment = Ramp_Table(position.m_order);
    while (segment->start_row != -1 && !(segment->start_row <= row && row < segment->end_row))
        ++segment;
    if (segment->start_row == -1)
        return 0.0f;
    const float now = float(Timer::instance()->seconds());
    // The ramp is timed on the first update at a segment's start row: {6, 18, 0.34, 0.24} lasts 12
    // x 0.087609 = 1.0513 seconds, and halfway through it gives 0.34 + 0.5 x (0.24 - 0.34) = 0.29.
    if (row != s_ramp_row && row == segment->start_row) {
        s_ramp_length = float(segment->end_row - segment->start_row) * Seconds_Per_Row;
        s_ramp_start = now;
    }
    s_ramp_row = row;
    // Entered after its start row before any segment has started: there is
    // no duration to divide by, so the ramp stands at its beginning.
    if (s_ramp_length == 0.0f)
        return segment->from;
    return segment->from + ((now - s_ramp_start) / s_ramp_length) * (segment->to - segment->from);
}

// Keeps the light in [4, 511]; the negated test sends NaN to 4 as well, so -20 and NaN give 4 and
// 600 gives 511.
float Tunnel_Light(float light) {
    if (!(light >= 4.0f))
        return 4.0f;
    return std::min(light, 511.0f);
}

bool Tunnel_Part::s_started = false;
float Tunnel_Part::s_time_origin = 0.0f;
int Tunnel_Part::s_previous_row = 0;
float Tunnel_Part::s_flash = 1.0f;
float Tunnel_Part::s_kick = 0.0f;
float Tunnel_Part::s_swing = 0.0f;
float Tunnel_Part::s_axis_fade = 1.0f;
// The texture last handed to the grid, shared by every instance; it starts null, so the first
// hand_over_texture passes its texture on.
Texture* Tunnel_Part::s_grid_texture = nullptr;
// The state of add_picture's noise, carried from frame to frame so that the drawn rows change each
// frame.
uint32_t Tunnel_Part::s_band_noise = 0;

Tunnel_Part::Tunnel_Part(Screen* screen) : m_screen(screen), m_texture(nullptr) {
    m_picture = Load_Jpeg(Picture_File);
    m_eye = {0.0f, 0.0f, 0.0f};
    m_forward = {0.0f, 0.0f, 1.0f};
    m_roll = 0.0f;
    m_radius = 20.0f;
    m_fov_scale = 1.0f;
    m_time = 0.0f;
    m_brightness = 1.0f;
    m_angle = 0.0f;
    m_morph = 0.0f;
    m_fade = 1.0f;
    for (int i = 0; i < 3; ++i)
        m_textures[i] = Load_Jpeg(Texture_Files[i]);
    for (int i = 0; i < 3; ++i)
        Require_Grid_Texture(Texture_Files[i], m_textures[i].get(), "Tunnel_Part");
    // The picture is revealed from the grid's top row: what lies past the
    // frame's right or bottom edge is cut.
    Require_Picture(m_picture->bytes_per_pixel() == 4, "bytes_per_pixel() == 4", Picture_File, m_picture.get(),
                    "the closing picture is added as 4-byte pixels", "Tunnel_Part");
    // On a 640 x 480 screen, a picture of up to 640 x 424 fits; the message spells out 56, the
    // value of Picture_Top.
    if (m_picture->width() > m_screen->width() || Picture_Top + m_picture->height() > m_screen->height()) {
        const std::string shown = "the closing picture is shown from row 56 and cut at the frame's edges (up to " +
                                  std::to_string(m_screen->width()) + " x " +
                                  std::to_string(m_screen->height() - Picture_Top) + " fits)";
        Note_Picture(Picture_File, m_picture.get(), shown.c_str());
    }
    m_texture = m_textures[0].get();
    // The grid starts with the first texture; hand_over_texture swaps it when the events pick
    // another.
    m_grid = Create_Grid(m_screen, m_texture, 41, 24);
}

void Tunnel_Part::update() {
    Timer* timer = Timer::instance();
    // Time counts from the first update of any instance, because the origin is static.
    if (!s_started) {
        s_started = true;
        s_time_origin = float(timer->seconds());
    }
    m_time = float(timer->seconds()) - s_time_origin;

    handle_events();
    aim_camera();
    turn_camera();
    // Stored after turn_camera, so both handle_events and turn_camera compare against the row of
    // the previous update.
    s_previous_row = Music::instance()->row();
    const View view = view_corners();
    hand_over_texture();
    cast_rays(view);

    // After the vertices, so that an event's value shows at full strength in
    // the frame of the event.
    s_flash += (1.0f - s_flash) * 0.65f;
    s_kick *= 0.1f;
    s_swing *= 0.95f;
    m_morph *= 0.85f;
}

void Tunnel_Part::handle_events() {
    Music* music = Music::instance();
    const int row = music->row();
    const int order = music->order();
    const int prev = s_previous_row;
    const bool odd_pair = order == 11 || order == 13;
    // The guards are uneven on purpose: "prev != 0" does not compare with the
    // current row, so the beat rules hold their values for the whole row.
    if (row % 32 == 22 && prev != 22) {
        s_flash = 1.5f;
        s_kick = 0.4f;
    }
    if (order == 10 && row % 8 == 3 && prev != 0) {
        s_flash = 2.0f;
        s_kick = 1.0f;
    }
    if (odd_pair && row < 48 && row % 8 == 3 && prev != 0) {
        s_flash = 2.0f;
        s_kick = 1.0f;
    }
    if (odd_pair && (row == 51 || row == 57) && row != prev) {
        s_flash = 2.0f;
        s_kick = 1.0f;
        s_swing = 1.0f;
    }
    if (odd_pair && row == 53 && row != prev) {
        s_flash = 2.0f;
        s_kick = -3.6f;
        s_swing = 2.0f;
    }
    if (odd_pair && (row == 49 || row == 55) && row != prev) {
        s_flash = 1.2f;
        s_kick = 0.2f;
        s_swing = -2.0f;
    }
    if (order == 12 && row < 27) {
        m_brightness = 0.45f;
        m_texture = m_textures[1].get();
    }
    if (order == 12 && row >= 27 && row % 8 == 3 && prev != 0) {
        s_flash = 2.0f;
        s_kick = 1.0f;
    }
    if (order == 12 && row >= 27)
        m_brightness = 1.0f;
}

void Tunnel_Part::aim_camera() {
    const float t = m_time;
    // The eye runs along the depth axis at 80 units a second, or 128 from order 12 on through the
    // 1.6 factor.
    m_eye = {0.0f, 0.0f, 80.0f * t};
    const float sx = Show_Maths::sin(30.5f * t);
    const float cy = Show_Maths::cos(40.0f * t);
    const Vector3 wobble = {0.1f * sx * sx, 0.1f * cy * cy, 1.2f + Show_Maths::cos(20.9f * t)};
    if (Music::instance()->order() < 12) {
        m_forward = wobble * s_kick;
        return;
    }
    // The pull toward the depth axis grows as s_axis_fade decays by 0.92 per update from order 12:
    // after ten updates it is 1 - 0.434 = 0.566 of (1 - kick).
    m_forward = wobble * s_kick + Vector3{0.0f, 0.0f, 1.0f} * ((1.0f - s_kick) * (1.0f - s_axis_fade));
    m_eye.z *= 1.6f;
    m_forward = m_forward + Vector3{Show_Maths::sin(t), Show_Maths::cos(t + 2332.23f), Show_Maths::cos(t)} * s_swing;
    m_roll = s_swing;
    s_axis_fade *= 0.92f;
}

void Tunnel_Part::turn_camera() {
    Music* music = Music::instance();
    if (music->order() < 14) {
        m_angle = 0.0f;
        return;
    }
    const Music_Position ahead = music->position();
    m_texture = m_textures[2].get();
    const float v = Ramp_Value();
    // This is not an increment: the new angle is 0.03 of the gap between 70 times the ramp and the
    // old angle. A ramp of 0.5 gives 1.05 from 0, then 0.03 x (35 - 1.05) = 1.0185.
    m_angle = 0.03f * (70.0f * v - m_angle);
    const float a = m_angle;
    // Odd orders tilt the view in the y-z plane and even ones in the x-z plane, and the roll's
    // sign follows the same split.
    if (ahead.m_order % 2 != 0) {
        m_forward = {0.0f, -Show_Maths::sin(a), Show_Maths::cos(a)};
        m_roll = -a;
    } else {
        m_forward = {Show_Maths::sin(a), 0.0f, Show_Maths::cos(a)};
        m_roll = a;
    }
    // view_corners divides the ahead part by this, so a larger angle widens the view.
    m_fov_scale = a + 1.0f;
    // Tested on the row one ahead, against the full row of the previous update.
    const int q = music->position().m_row % 16;
    if ((q == 0 || q == 10) && q != s_previous_row) {
        m_morph = 1.0f;
        s_flash = 1.4f;
    }
    // From order 18 the fade grows 1% per update; once it is above 1, render adds the closing
    // picture.
    if (ahead.m_order >= 18)
        m_fade *= 1.01f;
}

Tunnel_Part::View Tunnel_Part::view_corners() const {
    // The forward vector is not normalised: R grows with its length, U with
    // its square.
    const Vector3 f = m_forward;
    const float k = 1.0f / m_fov_scale;
    // With forward (0, 0, 1) and no roll, right is (-1, 0, 0) and up is (0, -1, 0), so the corners
    // are (±1, ±1, 1).
    const Vector3 up_hint = {Show_Maths::sin(m_roll), Show_Maths::cos(m_roll), 0.0f};
    const Vector3 right = Cross(f, up_hint);
    const Vector3 up = Cross(f, right);
    const Vector3 ahead = f * k;
    return {ahead + right + up, ahead - right + up, ahead + right - up, ahead - right - up};
}

void Tunnel_Part::hand_over_texture() {
    if (m_texture == s_grid_texture)
        return;
    if (m_texture)
        m_grid->set_texture(m_texture);
    s_grid_texture = m_texture;
}

void Tunnel_Part::cast_rays(const View& view) {
    const int columns = m_grid->column_count();
    const int rows = m_grid->row_count();
    Grid_Vertex* const vertices = m_grid->vertices();
    const Vector3 e = m_eye;
    const float shade = (1.0f / m_fade) * m_brightness * s_flash;
    // Each vertex is cast alone, so rows of them may be cast side by side.
    // A row goes in three passes, so that each of its two angles is taken
    // for the whole row at once.
    Bands::Run_In_Bands(rows, [&](int first, int last) {
        const size_t count = size_t(columns);
        // The buffers are made once per band and reused for every row in it.
        std::vector<Vector3> ray(count);
        std::vector<float> across(count), down(count), angle(count), depth(count), light(count);
        for (int j = first; j < last; ++j) {
            // The divisors are the counts, not the counts less one: the last
            // vertices stop short of the right and bottom corners.
            const Vector3 left = view.top_left + (view.bottom_left - view.top_left) * float(j) / float(rows);
            const Vector3 right = view.top_right + (view.bottom_right - view.top_right) * float(j) / float(rows);
            for (size_t i = 0; i < count; ++i) {
                ray[i] = left + (right - left) * float(i) / float(columns);
                across[i] = ray[i].x;
                down[i] = ray[i].y;
            }
            // The angles of the ray directions, taken before the hits overwrite across and down.
            Atan2_Each(down.data(), across.data(), angle.data(), count);
            for (size_t i = 0; i < count; ++i) {
                const Vector3 r = ray[i];
                // Solves a h^2 + b h + k = 0 for where the ray meets the circle of m_radius about
                // the depth axis. With the eye inside, k is negative, the two roots have opposite
                // signs, and the larger root is the hit ahead.
                const float a = r.x * r.x + r.y * r.y;
                const float b = 2.0f * (r.x * e.x + r.y * e.y);
                const float k = e.x * e.x + e.y * e.y - m_radius * m_radius;
                const float s = std::sqrt(b * b - 4.0f * a * k);
                const float t1 = (s - b) / (2.0f * a);
                const float t2 = (-b - s) / (2.0f * a);
                const float h = t1 >= t2 ? t1 : t2;

                const float phi = angle[i] + 0.7853981625f;
                // Each factor lies between 1 and 2, because a power of a value in [0, 1] stays in
                // [0, 1]; m_morph blends from the first shape to the second.
                const float m1 = 2.0f - Show_Maths::pow(std::fabs(Show_Maths::sin(2.0f * phi)), 0.3f);
                const float m2 = 2.0f - Show_Maths::pow(std::fabs(Show_Maths::sin(1.5f * phi)), 0.6f);
                const float m = m1 + (m2 - m1) * m_morph;

                // The hit is pushed out along the ray by m, so the wall is the circle reshaped by
                // the angle.
                const Vector3 hit = e + r * m * h;
                const Vector3 d = hit - e;
                const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                // A hit 100 units away gives (320 - 240) x shade = 80 x shade before the clamp.
                light[i] = Tunnel_Light((320.0f - 2.4f * distance) * shade);
                across[i] = hit.x;
                down[i] = hit.y;
                depth[i] = hit.z;
            }
            // This second pass takes the angle of the hit itself, which the vertex stores, scaled,
            // alongside the depth and light.
            Atan2_Each(down.data(), across.data(), angle.data(), count);
            Grid_Vertex* vertex = vertices + ptrdiff_t(j) * columns;
            for (size_t i = 0; i < count; ++i, ++vertex) {
                // Every value is scaled by 65535 before Fix.
                const float around = angle[i] * 81.16902f;
                *vertex = {Fix(double(depth[i]) * 65535.0), Fix(double(around) * 65535.0),
                           Fix(double(light[i]) * 65535.0)};
            }
        }
    });
}

void Tunnel_Part::render() {
    m_grid->render();
    if (!(m_fade > 1.0f))
        return;
    add_picture();
}

namespace {

void Add_Picture_Row(uint32_t* target, const uint8_t* source, int columns) {
    for (int x = 0; x < columns; ++x) {
        uint32_t pixel;
        // The bytes are copied into a word, so the picture's rows need no word alignment.
        std::memcpy(&pixel, source + 4 * x, 4);
        target[x] = Add_Saturate(target[x], pixel);
    }
}

}

void Tunnel_Part::add_picture() {
    // d is 0.0006 at the first fade step of 1.01 and grows with the fade; a larger d slows the
    // centre's motion and widens the reach.
    const float d = (m_fade - 1.0f) * 0.06f;
    double centre = std::fmod(Timer::instance()->seconds() * (1.0 / (d + 1.0)) * 413.74234, 368.0);
    // fmod keeps the sign of its first argument, so adding 368 brings a negative result into [0,
    // 368).
    if (centre < 0.0)
        centre += 368.0;
    // Past a few hundred the reach no longer matters: every row is drawn.
    const int reach = int(std::min(double(d) * 368.0, 1.0e9));

    const int width = m_picture->width();
    const int height = m_picture->height();
    const uint8_t* const picture = m_picture->pixels();
    uint32_t* const frame = m_screen->pixels();
    const int frame_width = m_screen->width();
    const int frame_height = m_screen->height();
    // A picture larger than the frame is cut at its right and bottom edges.
    const int columns = std::min(width, frame_width);
    // The noise decides row after row which rows are drawn; the drawing then
    // goes in bands of frame rows.
    std::vector<bool> drawn(size_t(std::max(height, 0)));
    for (int y = 0; y < height; ++y) {
        s_band_noise = Rotate_Right(s_band_noise + 157, 13) ^ 157;
        double distance = std::fabs(centre - y);
        // The distance wraps around the picture's height: with 400 rows, a row 300 from the centre
        // counts as 100.
        if (height / 2 <= distance)
            distance = height - distance;
        // A row is drawn when the noise's low byte plus its distance falls short of the reach; for
        // example, 50 + 30 < 100 draws it.
        drawn[size_t(y)] = int(s_band_noise & 255) + int(distance) < reach;
    }
    Bands::Run_In_Bands(frame_height, [&](int first, int last) {
        // Frame rows first up to last hold picture rows first - 56 up to last - 57, clipped to the
        // picture.
        for (int y = std::max(first - Picture_Top, 0); y < height && y + Picture_Top < last; ++y) {
            if (!drawn[size_t(y)])
                continue;
            Add_Picture_Row(frame + size_t(y + Picture_Top) * frame_width, picture + size_t(y) * width * 4, columns);
        }
    });
}

// The returned Holder owns the new part.
Holder<Part> Create_Tunnel_Part(Screen* screen) { return Holder<Part>(new Tunnel_Part(screen)); }

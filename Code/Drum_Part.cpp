/*
 * Draws the wire figure's lines each frame in a colour scaled by a beat flash, then adds one of
 * eight grey pictures over them, chosen from a cue table by the music's order and row. render
 * reads the music position, updates the flash and the current picture, draws the lines, adds the
 * picture, then decays the flash and sets the spin boost. The flash, the last row seen and the
 * start times of the flicker and the boost are static, so every Drum_Part shares them, and each
 * start time is latched on the first frame that needs it.
 */
#include "Drum_Part.h"

#include "Add_Grey.h"
#include "Bands.h"
#include "Music.h"
#include "Picture_Check.h"
#include "Random.h"
#include "Timer.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>

float Drum_Part::s_update_time = 0.0f;
float Drum_Part::s_beat_flash = 0.0f;
int Drum_Part::s_seen_row = -1;
bool Drum_Part::s_flicker_started = false;
float Drum_Part::s_flicker_start = 0.0f;
bool Drum_Part::s_boost_started = false;
float Drum_Part::s_boost_start = 0.0f;

namespace {

// Sets bit r for each listed row r, so rows must be 0 to 31; for example Rows({0, 10}) is 0x401.
constexpr uint32_t Rows(std::initializer_list<int> rows) {
    uint32_t mask = 0;
    for (int row : rows)
        mask |= 1u << row;
    return mask;
}

// The rows (of each half pattern in orders 30 and 31, of the first half in
// order 32) on which a picture comes on.
struct Cue {
    int order;
    int picture;
    uint32_t rows;
};

// Within one order no two cues share a row, so a row brings at most one picture.
constexpr Cue Cues[] = {
    {30, 0, Rows({0, 10, 16, 23})},         {30, 1, Rows({3, 13, 20, 26})},
    {30, 2, Rows({7, 15, 19, 29})},         {30, 3, Rows({9, 31})},
    {31, 0, Rows({0, 10, 16, 23})},         {31, 1, Rows({6, 13, 20, 26})},
    {31, 2, Rows({7, 15, 19, 29})},         {31, 3, Rows({9, 31})},
    {32, 4, Rows({0, 17, 24, 29})},         {32, 5, Rows({4, 13, 18, 22, 27, 30})},
    {32, 6, Rows({10, 14, 16, 19, 21, 25, 31})}, {32, 7, Rows({12, 15, 20, 23, 26, 28})},
};

const char* const Picture_Files[8] = {
    "texture/x1_basari.tga", "texture/x2_snare.tga", "texture/x3_vs1.tga", "texture/x1_vs2.tga",
    "texture/g1.tga",        "texture/g2.tga",       "texture/g3.tga",     "texture/g4.tga",
};

constexpr int Picture_Top = 60;

}

Drum_Part::Drum_Part(Screen* screen, const Scene_Params* params)
    : Wire_Figure(screen, params), m_current_picture(nullptr) {
    // Each picture is checked as it is loaded; one of the wrong width or too tall is only noted,
    // and add_picture skips or clips it.
    for (int i = 0; i < 8; ++i) {
        m_pictures[i] = Load_Tga(Picture_Files[i]);
        check_picture(Picture_Files[i], m_pictures[i].get());
    }
    fill_type0_points();
}

void Drum_Part::update() { advance(s_update_time); }

void Drum_Part::render() {
    Music* music = Music::instance();
    Timer* timer = Timer::instance();

    m_screen->clear();
    // The colour is taken before the order 2 change below, so the new line colour shows from the
    // next frame on.
    const uint32_t colour = m_line_colour;

    const int row = music->row();
    Trigger_Beat_Flash(s_beat_flash, s_seen_row, music->order(), row);

    // While rows 3 to 11 of order 2 play, the flash is zeroed on every frame.
    if (music->order() == 2 && row >= 3 && row <= 11) {
        s_beat_flash = 0.0f;
        m_line_colour = 0xff081a20;
    }

    if (music->position().m_order >= 33) {
        // The start is latched once, on the first frame at order 33 or later; being static, it is
        // not reset for a new Drum_Part.
        if (!s_flicker_started) {
            s_flicker_started = true;
            s_flicker_start = float(timer->seconds());
        }
        // f climbs from 0 to 1 over about 9.3 seconds (1 / 0.107526876), so the random flash dies
        // away to nothing.
        const float f = std::min(float((timer->seconds() - s_flicker_start) * 0.107526876f), 1.0f);
        s_beat_flash = float(Rand() * (1.0f - f) * 0.000030518509);
    }

    Music_Position position = music->position();
    // The position is read afresh before each test. Orders 30 and 31 repeat their cue rows in each
    // 32-row half, so row 42 is looked up as 10 and brings picture 0; in order 32 only the first
    // 32 rows cue pictures.
    if (position.m_order == 30)
        select_picture(30, position.m_row % 32);
    position = music->position();
    if (position.m_order == 31)
        select_picture(31, position.m_row % 32);
    position = music->position();
    if (position.m_order == 32 && position.m_row < 32)
        select_picture(32, position.m_row);
    if (music->position().m_order >= 33)
        m_current_picture = nullptr;

    s_seen_row = row;

    draw_type1_lines(Scale_Colour(colour, s_beat_flash));
    add_picture();

    // The flash falls to 0.56 of itself each frame: 1, 0.56, 0.31, 0.18.
    s_beat_flash = s_beat_flash * 0.56f;

    if (!s_boost_started) {
        s_boost_started = true;
        s_boost_start = float(timer->seconds());
    }
    // The boost grows by 5 a second from the first frame this scene renders: 1 at the start, 11
    // two seconds later.
    m_boost = float(1.0 + 5.0 * (timer->seconds() - s_boost_start));
}

// A row with no cue leaves the current picture as it is, so each picture holds until the next cue
// row.
void Drum_Part::select_picture(int order, int row) {
    for (const Cue& cue : Cues)
        if (cue.order == order && (cue.rows >> row & 1u))
            m_current_picture = m_pictures[cue.picture].get();
}

// The picture is laid on row for row from row 60, so only a grey picture as
// wide as the screen fits; rows beyond the bottom of the screen are dropped.
void Drum_Part::check_picture(const char* file_name, Texture* picture) {
    Require_Picture(picture->bytes_per_pixel() == 1, "bytes_per_pixel() == 1", file_name, picture,
                    "drum pictures are grey, 1 byte per pixel", "Drum_Part");
    if (picture->width() != m_screen->width())
        Note_Picture(file_name, picture, "a drum picture not as wide as the screen (640) is never shown");
    else if (Picture_Top + picture->height() > m_screen->height())
    {
        const std::string shown =
            "a drum picture is shown from row 60: only its first " + std::to_string(m_screen->height() - Picture_Top) +
            " rows";
        Note_Picture(file_name, picture, shown.c_str());
    }
}

void Drum_Part::add_picture() {
    Texture* picture = m_current_picture;
    const int width = m_screen->width();
    // A picture of another width would run its rows across screen rows, so it is not drawn.
    if (!picture || picture->width() != width)
        return;
    // rows clips the picture at the screen's bottom; a screen 60 rows high or less gets nothing.
    const int rows = std::min(picture->height(), m_screen->height() - Picture_Top);
    if (rows <= 0)
        return;
    uint32_t* const pixels = m_screen->pixels();
    // Each band adds only its own screen rows that lie between 60 and 60 + rows; for example, with
    // a 480-row screen and a band of rows 0 to 120, screen rows 60 to 119 take picture rows 0 to
    // 59.
    Bands::Run_In_Bands(m_screen->height(), [&](int first, int last) {
        const int top = std::max(first, Picture_Top);
        const int bottom = std::min(last, Picture_Top + rows);
        if (top < bottom)
            Add_Grey(pixels + size_t(top) * size_t(width), picture->pixels() + size_t(top - Picture_Top) * size_t(width),
                     size_t(bottom - top) * size_t(width));
    });
}

Holder<Part> Create_Drum_Part(Screen* screen, const Scene_Params* params) {
    return Holder<Part>(new Drum_Part(screen, params));
}

#include "Grid_Part.h"

#include "Add_Grey.h"
#include "Atan2_Each.h"
#include "Bands.h"
#include "Fixed_Point.h"
#include "Music.h"
#include "Picture_Check.h"
#include "Random.h"
#include "Show_Maths.h"
#include "Timer.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int Band_Top = 56;
constexpr int Band_Rows = 368;
constexpr int Overlay_Top = 70;
constexpr int Overlay_Margin = 10;
// The jitter moves an overlay row by up to 2318 bytes: the margins cover it
// for overlays at least this wide.
constexpr int Overlay_Least_Width = 232;

const char* const Texture_Files[3] = {"texture/joomu.jpg", "texture/trash_sininen_1.jpg",
                                      "texture/trash_total_vihree.jpg"};
const char* const Overlay_Files[4] = {"texture/MO_1.tga", "texture/MO_2.tga", "texture/MO_3.tga",
                                      "texture/MO_4.tga"};

// A swirl centre moving over the grid, in vertex units.
struct Vortex {
    Vortex() {
        current_x = float(Rand() % 40);
        current_y = float(Rand() % 30);
        spare = float(Rand()) / 32767.0f;
        fx = float(Rand()) / 32767.0f;
        fy = float(Rand()) / 32767.0f;
        last_time = float(Rand());
    }

    float base_x = 20.0f;
    float base_y = 15.0f;
    float amplitude_x = 20.0f;
    float amplitude_y = 15.0f;
    float current_x;
    float current_y;
    float spare;
    float fx;
    float fy;
    float last_time;
};

uint32_t Rotate_Right(uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }

Music_Position Now() { return Music::instance()->position(); }

// Halves every colour channel; alpha 0xFF stays 0xFF, as an arithmetic shift
// of the pixel would keep it.
uint32_t Halve(uint32_t pixel) { return ((pixel >> 1) | (pixel & 0x80000000u)) & 0xFF7F7F7Fu; }

}

int Grid_Part::s_last_row = -1;
int Grid_Part::s_switch_count = 0;
uint32_t Grid_Part::s_noise = 0;
int Grid_Part::s_row_jump = 0;
float Grid_Part::s_row_wobble = 0.0f;
bool Grid_Part::s_fade_started = false;
float Grid_Part::s_fade_start = 0.0f;

Grid_Part::Grid_Part(Screen* screen)
    : m_screen(screen), m_overlay(nullptr), m_flash(0.0f), m_zoom(0.0f), m_draw_grid(true) {
    for (int i = 0; i < 3; ++i)
        m_textures[i] = Load_Jpeg(Texture_Files[i]);
    for (int i = 0; i < 4; ++i)
        m_overlays[i] = Load_Tga(Overlay_Files[i]);
    for (int i = 0; i < 3; ++i)
        Require_Grid_Texture(Texture_Files[i], m_textures[i].get(), "Grid_Part");
    for (int i = 0; i < 4; ++i)
        check_overlay(Overlay_Files[i], m_overlays[i].get());
    m_grid = Create_Grid(screen, m_textures[0].get(), 41, 24);
}

// An overlay is added as grey levels, row after row from frame row 70; the
// rows it adds must stay inside the grid band, which the grid redraws every
// frame, or they would pile up below it.
void Grid_Part::check_overlay(const char* file_name, Texture* overlay) {
    Require_Picture(overlay->bytes_per_pixel() == 1, "bytes_per_pixel() == 1", file_name, overlay,
                    "the grid scene's overlays are grey, 1 byte per pixel", "Grid_Part");
    const long long drawn = (overlay->height() - 2LL * Overlay_Margin) * overlay->width();
    const long long room = (Band_Top + Band_Rows - Overlay_Top) * 1LL * m_screen->width();
    const std::string fit = "the grid scene adds all but its first and last 10 rows from frame row 70, and they "
                            "must end inside the grid band (rows 56 to 423): at " +
                            std::to_string(overlay->width()) + " wide, at most " +
                            std::to_string(room / std::max(overlay->width(), 1) + 2 * Overlay_Margin) + " rows";
    Require_Picture(drawn <= room, "(height() - 20) * width() <= (424 - 70) * screen width", file_name, overlay,
                    fit.c_str(), "Grid_Part");
    if (drawn <= 0)
        Note_Picture(file_name, overlay, "an overlay 20 rows high or less adds nothing");
    else if (overlay->width() < Overlay_Least_Width)
        Note_Picture(file_name, overlay, "an overlay narrower than 232 pixels has its rows' jitter cut at its ends");
}

void Grid_Part::update() {
    static Vortex s_vortices[5];

    const float t = float(Timer::instance()->seconds() * 10.0);
    for (Vortex& vortex : s_vortices) {
        vortex.last_time = t;
        vortex.current_x = vortex.base_x + vortex.amplitude_x * Show_Maths::sin(t * vortex.fx);
        vortex.current_y = vortex.base_y + vortex.amplitude_y * Show_Maths::sin(t * vortex.fy);
    }

    handle_events();

    const float ct = Show_Maths::cos(t);
    const float st = Show_Maths::sin(t);
    const int columns = m_grid->column_count();
    const int rows = m_grid->row_count();
    Grid_Vertex* const vertices = m_grid->vertices();
    const int32_t light = Fix(double(m_flash) * 255.0 * 65535.0);
    // Each vertex is worked out alone, so rows of them may be done side by side.
    Bands::Run_In_Bands(rows, [&](int first, int last) {
        constexpr size_t Vortices = std::size(s_vortices);
        // Per vertex of a row, then per vortex: the offsets to the vortex,
        // the angle they make, the turned offsets and their weight, each
        // taken for the whole row at once.
        const size_t count = size_t(columns) * Vortices;
        std::vector<float> across(count), down(count), angle(count), turned_x(count), turned_y(count), weight(count);
        for (int i = first; i < last; ++i) {
            for (size_t j = 0, k = 0; j < size_t(columns); ++j)
                for (const Vortex& vortex : s_vortices) {
                    across[k] = float(j) - vortex.current_x + 0.01f;
                    down[k++] = float(i) - vortex.current_y + 0.01f;
                }
            Atan2_Each(across.data(), down.data(), angle.data(), count);
            for (size_t k = 0; k < count; ++k) {
                turned_x[k] = ct * across[k] - st * down[k];
                turned_y[k] = st * across[k] + ct * down[k];
                weight[k] = turned_x[k] * turned_x[k] + turned_y[k] * turned_y[k];
            }
            for (float& w : weight) {
                w = Show_Maths::pow(w, 0.75f);
                if (w != 0.0f)
                    w = 10.0f / w;
            }
            Grid_Vertex* vertex = vertices + ptrdiff_t(i) * columns;
            for (size_t j = 0, k = 0; j < size_t(columns); ++j, ++vertex) {
                float su = 0.0f;
                float sv = 0.0f;
                float sa = 0.0f;
                for (size_t v = 0; v < Vortices; ++v, ++k) {
                    su += weight[k] * turned_x[k];
                    sv += weight[k] * turned_y[k];
                    sa += angle[k];
                }
                const float m = (Show_Maths::sin(4.0f * sa) * 0.15f + 1.0f) * m_zoom * 16.0f;
                *vertex = {Fix(double(m * su) * 65535.0), Fix(double(m * sv) * 65535.0), light};
            }
        }
    });

    m_flash += (1.0f - m_flash) * 0.4f;
    m_zoom += (1.0f - m_zoom) * 0.06f;
}

// Every test reads the position afresh: the module plays on between them.
void Grid_Part::handle_events() {
    Music_Position p = Now();
    if (p.m_row % 8 == 3 && p.m_row != s_last_row)
        m_flash = 3.0f;
    p = Now();
    if (p.m_order == 23 && p.m_row >= 60 && p.m_row != s_last_row)
        m_flash = 3.0f;
    p = Now();
    if (p.m_order >= 26 && p.m_row % 8 == 3 && p.m_row != s_last_row) {
        m_grid->set_texture(m_textures[1 + s_switch_count % 2].get());
        s_switch_count += 1;
    }
    p = Now();
    if ((p.m_order == 24 || p.m_order == 25) && p.m_row != s_last_row)
        m_overlay = m_overlays[Rand() % 4].get();
    if (Now().m_order == 30)
        m_draw_grid = false;
    p = Now();
    if (p.m_order == 22 && (p.m_row == 36 || p.m_row == 45 || p.m_row == 54) && p.m_row != s_last_row)
        m_zoom = 0.001f;
    p = Now();
    if (p.m_order == 23 && (p.m_row == 36 || p.m_row == 44) && p.m_row != s_last_row)
        m_zoom = 0.001f;
    s_last_row = Now().m_row;
}

void Grid_Part::render() {
    if (m_draw_grid)
        m_grid->render();
    else
        m_screen->clear();
    if (m_overlay)
        add_overlay();
    if (Now().m_order >= 26 && Rand() % 10 == 0)
        invert_band();
    if (Now().m_order >= 28)
        add_fade_bars();
}

uint32_t Grid_Part::Next_Noise() { return s_noise = Rotate_Right(s_noise + 157, 11) ^ 157; }

void Grid_Part::add_overlay() {
    float scale = float(Next_Noise() & 1023) * 0.007874016f;
    if (scale < 3.0f)
        scale *= 0.125f;
    if (float(Next_Noise() & 1023) * 0.0009775171f < 0.12409872f)
        s_row_jump = int(Next_Noise() & 255) * 2 - 254;

    const int width = m_overlay->width();
    const int height = m_overlay->height();
    const uint8_t* const grey = m_overlay->pixels();
    const ptrdiff_t grey_size = ptrdiff_t(width) * height;
    uint32_t* const frame = m_screen->pixels();
    const ptrdiff_t frame_size = ptrdiff_t(m_screen->width()) * m_screen->height();
    // The noise moves the rows one after another; the adding then goes in
    // bands of frame rows, each taking the pixels of its rows.
    std::vector<ptrdiff_t> offsets;
    for (int y = Overlay_Margin; y < height - Overlay_Margin; ++y) {
        const int n = int(Next_Noise() & 511);
        s_row_wobble += (float(n - 255) * scale - s_row_wobble) * 0.02f;
        offsets.push_back(ptrdiff_t(float(width * y + s_row_jump) + s_row_wobble));
    }
    const ptrdiff_t frame_width = m_screen->width();
    Bands::Run_In_Bands(m_screen->height(), [&](int band_first, int band_last) {
        ptrdiff_t target = ptrdiff_t(Overlay_Top) * frame_width;
        for (const ptrdiff_t offset : offsets) {
            // Jump and wobble can shift a row past either end of a narrow or
            // tall overlay, and a large overlay past the frame's end: only the
            // bytes inside the overlay are read, only pixels inside the frame
            // written.
            const ptrdiff_t first = std::max({ptrdiff_t(0), -offset, band_first * frame_width - target});
            const ptrdiff_t last =
                std::min({ptrdiff_t(width), grey_size - offset, frame_size - target, band_last * frame_width - target});
            if (first < last)
                Add_Grey(frame + target + first, grey + (offset + first), size_t(last - first));
            target += width;
        }
    });
}

void Grid_Part::invert_band() {
    uint32_t* const frame = m_screen->pixels();
    const int width = m_screen->width();
    const int bottom = std::min(Band_Top + Band_Rows, m_screen->height());
    Bands::Run_In_Bands(m_screen->height(), [&](int first, int last) {
        uint32_t* const begin = frame + ptrdiff_t(std::max(first, Band_Top)) * width;
        uint32_t* const end = frame + ptrdiff_t(std::min(last, bottom)) * width;
        std::transform(begin, std::max(begin, end), begin, [](uint32_t p) { return 0u - p; });
    });
}

void Grid_Part::add_fade_bars() {
    const float now = float(Timer::instance()->seconds());
    if (!s_fade_started) {
        s_fade_started = true;
        s_fade_start = now;
    }
    const int k = int((now - s_fade_start) * 3.0f);
    if (k < 0)
        return;
    uint32_t* const frame = m_screen->pixels();
    const int width = m_screen->width();
    struct Bar {
        int step, length, x;
    };
    std::vector<Bar> bars(size_t(k) + 1);
    for (Bar& bar : bars) {
        bar.step = Rand() % 5 - 2;
        bar.length = Rand() % Band_Rows;
        bar.x = Rand() % width;
    }
    // Halvings in any order give the same pixel, so bands of frame rows may
    // take their pixels of every bar side by side. Runs go on into the next
    // row at a row's end, below the grid band too; only the frame's own ends,
    // here those of the band of rows, bound them.
    Bands::Run_In_Bands(m_screen->height(), [&](int first, int last) {
        const ptrdiff_t band_begin = ptrdiff_t(first) * width;
        const ptrdiff_t band_end = ptrdiff_t(last) * width;
        for (const Bar& bar : bars) {
            for (int row = 0; row < Band_Rows; ++row) {
                const ptrdiff_t start = ptrdiff_t(Band_Top + row) * width + bar.x +
                                        (row < bar.length ? 0 : (row - bar.length) * bar.step);
                const ptrdiff_t begin = std::max(start, band_begin);
                const ptrdiff_t end = std::min(start + k + 1, band_end);
                for (ptrdiff_t i = begin; i < end; ++i)
                    frame[i] = Halve(frame[i]);
            }
        }
    });
}

Holder<Part> Create_Grid_Part(Screen* screen) { return Holder<Part>(new Grid_Part(screen)); }

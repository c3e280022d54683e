/*
 * Bilinear_Grid holds the screen, the texture and a row-major array of columns × rows vertices.
 * set_texture turns the texture's size into a row shift and wrap masks. cells() copies these, with
 * the vertical offset that centres the mesh, into a Grid_Cells. render() hands that copy to
 * Render_Cells in bands over the m_rows - 1 rows of cells, which lie between the vertex rows.
 */
#include "Grid.h"
#include "Grid_Cells.h"

#include "Bands.h"
#include "Lookup_Table.h"
#include "Throw_Assertion.h"

namespace {

constexpr const char* Source_File = "Grid";

}

Grid::~Grid() = default;

Bilinear_Grid::Bilinear_Grid(Screen* screen, Texture* texture, int columns, int rows)
    : m_screen(screen), m_texture(nullptr), m_columns(columns), m_rows(rows) {
    // The qualified call uses this class's own check, so a bad width fails before the vertex array
    // is allocated.
    Bilinear_Grid::set_texture(texture);
    m_vertices = std::make_unique<Grid_Vertex[]>(size_t(columns) * size_t(rows));
}

int Bilinear_Grid::column_count() { return m_columns; }

int Bilinear_Grid::row_count() { return m_rows; }

Grid_Vertex* Bilinear_Grid::vertices() { return m_vertices.get(); }

void Bilinear_Grid::set_texture(Texture* texture) {
    const int width = texture->width();
    const int height = texture->height();
    int shift = 0;
    // The shift is the power of two that equals the width: 256 stops at shift 8, while 300 runs on
    // to 11.
    while (shift <= 10 && (1 << shift) != width)
        ++shift;
    // Rows are addressed with a shift, so no other width can be sampled. The
    // grid is left as it was.
    if (shift > 10)
        QEV_Lib::Throw_Assertion("!\"invalid texture width\"", nullptr, Source_File, 0);
    m_texture = texture;
    m_half_width = width / 2;
    m_half_height = height / 2;
    m_width_shift = shift;
    m_height_mask = height - 1;
    m_width_mask = width - 1;
}

Grid_Cells Bilinear_Grid::cells() {
    // top is half of what the mesh's 16 * (rows - 1) pixels leave free: a height of 480 with 16
    // rows gives (480 + 16 - 256) >> 1 = 120.
    return {m_screen->pixels(),
            unsigned(m_screen->width()),
            (unsigned(m_screen->height()) + Grid_Cell_Size - Grid_Cell_Size * unsigned(m_rows)) >> 1,
            m_texture->pixels(),
            s_shade_table->m_data,
            m_vertices.get(),
            m_columns,
            m_half_width,
            m_half_height,
            m_width_shift,
            m_height_mask,
            m_width_mask};
}

// Cells share no pixel, so bands of cell rows may be drawn side by side.
void Bilinear_Grid::render() {
    const Grid_Cells drawn = cells();
    // Each band covers cell rows first to last - 1.
    Bands::Run_In_Bands(m_rows - 1, [&](int first, int last) { Render_Cells(drawn, first, last); });
}

Holder<Grid> Create_Grid(Screen* screen, Texture* texture, int columns, int rows) {
    return Holder<Grid>(new Bilinear_Grid(screen, texture, columns, rows));
}

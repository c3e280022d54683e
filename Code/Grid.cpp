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

void Render_Cells_Reference(const Grid_Cells& cells, int first, int last) {
    Walk_Cells(cells, first, last, [&](uint32_t* line, Grid_Sample span, const Grid_Sample& step) {
        for (int x = 0; x < Grid_Cell_Size; ++x) {
            // The column is centred with half the height and the row with
            // half the width; on square textures they agree.
            const int column = ((int32_t(span.u) >> 16) + cells.half_height) & cells.width_mask;
            const int row = ((int32_t(span.v) >> 16) + cells.half_width) & cells.height_mask;
            const uint8_t* texel = cells.texels + 4 * (column + (row << cells.width_shift));
            const uint8_t* level = cells.shade + 256 * ((int32_t(span.light) >> 16) & 511);
            line[x] = 0xFF000000u | uint32_t(level[texel[2]]) << 16 | uint32_t(level[texel[1]]) << 8 |
                      uint32_t(level[texel[0]]);
            span.advance(step);
        }
    });
}

Grid_Cells Bilinear_Grid::cells() {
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
    Platform::Run_In_Bands(m_rows - 1, [&](int first, int last) { Render_Cells(drawn, first, last); });
}

Holder<Grid> Create_Grid(Screen* screen, Texture* texture, int columns, int rows) {
    return Holder<Grid>(new Bilinear_Grid(screen, texture, columns, rows));
}

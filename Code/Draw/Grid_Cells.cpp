/*
 * Render_Cells_Reference fills each 16-pixel span that Walk_Cells hands it, one pixel at a time.
 * Each pixel wraps its texel coordinates, fetches the texel and maps its colour channels through
 * one row of the shade table. Render_Cells sends the same rows either here or to the vector code.
 */
#include "Grid_Cells.h"

void Render_Cells_Reference(const Grid_Cells& cells, int first, int last) {
    Walk_Cells(cells, first, last, [&](uint32_t* line, Grid_Sample span, const Grid_Sample& step) {
        for (int x = 0; x < Grid_Cell_Size; ++x) {
            // The column is centred with half the height and the row with
            // half the width; on square textures they agree.
            const int column = ((int32_t(span.u) >> 16) + cells.half_height) & cells.width_mask;
            const int row = ((int32_t(span.v) >> 16) + cells.half_width) & cells.height_mask;
            // Texels are 4 bytes each: with shift 8, column 3 and row 2 give texel 515, which is
            // byte 2060.
            const uint8_t* texel = cells.texels + 4 * (column + (row << cells.width_shift));
            // The integer part of light, masked to 0–511, picks one of 512 table rows of 256
            // bytes.
            const uint8_t* level = cells.shade + 256 * ((int32_t(span.light) >> 16) & 511);
            line[x] = 0xFF000000u | uint32_t(level[texel[2]]) << 16 | uint32_t(level[texel[1]]) << 8 |
                      uint32_t(level[texel[0]]);
            // Stepping after the store makes pixel x use span + x * step.
            span.advance(step);
        }
    });
}

void Render_Cells(const Grid_Cells& cells, int first, int last) {
    Render_Cells(cells, first, last, Chosen_Vector_Path());
}

void Render_Cells(const Grid_Cells& cells, int first, int last, Vector_Path path) {
    if (path == Vector_Path::Plain)
        Render_Cells_Reference(cells, first, last);
    else
        Render_Cells_Vector(cells, first, last, path);
}

#pragma once

#include "Grid.h"
#include "Vector_Path.h"

#include <cstdint>

// Everything a grid's render reads, taken once per frame, so that bands of
// cell rows can be drawn apart and the fast drawing checked against the plain.
struct Grid_Cells {
    uint32_t* pixels; // vertex (0, 0) lands on pixels[top * width]
    unsigned width;
    unsigned top;
    const uint8_t* texels;
    const uint8_t* shade; // the shade table's rows
    const Grid_Vertex* vertices;
    int columns;
    int half_width;
    int half_height;
    int width_shift;
    int height_mask;
    int width_mask;
};

constexpr int Grid_Cell_Size = 16;

// The running values of an edge or a span. They wrap on overflow, as 32-bit
// registers do, so they are kept unsigned and read back as signed.
struct Grid_Sample {
    uint32_t u, v, light;

    explicit Grid_Sample(const Grid_Vertex& vertex)
        : u(uint32_t(vertex.u)), v(uint32_t(vertex.v)), light(uint32_t(vertex.light)) {}
    Grid_Sample(uint32_t u, uint32_t v, uint32_t light) : u(u), v(v), light(light) {}

    // Per-pixel step towards another sample: only the low 24 bits of a texel
    // difference count, read as a signed number, then divided by 16.
    Grid_Sample step_to(const Grid_Sample& to) const {
        return {uint32_t(int32_t((to.u - u) << 8) >> 12), uint32_t(int32_t((to.v - v) << 8) >> 12),
                uint32_t(int32_t(to.light - light) >> 4)};
    }
    void advance(const Grid_Sample& step) {
        u += step.u;
        v += step.v;
        light += step.light;
    }
};

// Walks the edges of cell rows first to last - 1, handing every span of 16
// pixels to Span(cells, line, start, step).
template <class Span>
void Walk_Cells(const Grid_Cells& cells, int first, int last, const Span& span) {
    for (int i = first; i < last; ++i) {
        for (int j = 0; j + 1 < cells.columns; ++j) {
            const Grid_Vertex* upper = &cells.vertices[i * cells.columns + j];
            const Grid_Vertex* lower = upper + cells.columns;
            Grid_Sample left(upper[0]);
            Grid_Sample right(upper[1]);
            const Grid_Sample left_step = left.step_to(Grid_Sample(lower[0]));
            const Grid_Sample right_step = right.step_to(Grid_Sample(lower[1]));
            uint32_t* line = cells.pixels + (cells.top + Grid_Cell_Size * unsigned(i)) * cells.width +
                             Grid_Cell_Size * unsigned(j);
            for (int y = 0; y < Grid_Cell_Size; ++y, line += cells.width) {
                span(line, left, left.step_to(right));
                left.advance(left_step);
                right.advance(right_step);
            }
        }
    }
}

// Cell rows first to last - 1, one pixel at a time as the rules say, shading
// through the table.
void Render_Cells_Reference(const Grid_Cells& cells, int first, int last);

// The same bytes on the chosen path, or on the one given.
void Render_Cells(const Grid_Cells& cells, int first, int last);
void Render_Cells(const Grid_Cells& cells, int first, int last, Vector_Path path);

// The vector paths' drawing (Grid_Cells_Vector.cpp).
void Render_Cells_Vector(const Grid_Cells& cells, int first, int last, Vector_Path path);

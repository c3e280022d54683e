#pragma once

#include "Vector_Path.h"

#include <cstddef>
#include <cstdint>

// A clipped segment as pixel pairs: step k (0 to count - 1) adds to the pixel
// at pixels + (start + k) * major + (b >> 16) * minor, at weight 255 - f, and
// to the one minor further on, at weight f, where b = position + k * step in
// 16.16 and f = (b >> 8) & 0xFF. No pixel is met twice in one run, so its
// steps may be taken in any order.
struct Line_Run {
    uint32_t* pixels;
    int start;
    int count;
    int32_t position;
    int32_t step;
    ptrdiff_t major;
    ptrdiff_t minor;
    uint32_t colour;
};

// Step by step, weighting through the product table.
void Add_Line_Run_Reference(const Line_Run& run);

// The same bytes on the chosen path, or on the one given.
void Add_Line_Run(const Line_Run& run);
void Add_Line_Run(const Line_Run& run, Vector_Path path);

// The vectors' share: the steps from the first in whole vectors, how many
// they took (Line_Run_Vector.cpp).
int Add_Line_Run_Vector(const Line_Run& run, Vector_Path path);

// One side of every step, the near pixels or the far ones, as the reference
// adds them.
void Add_Line_Run_Side(const Line_Run& run, bool far);

// What Add_Line_Run adds to rows first to last - 1 of the frame the run's
// pixels start, and nothing else: a band's share of the run.
void Add_Line_Run_Rows(const Line_Run& run, int first, int last);

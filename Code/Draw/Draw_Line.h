#pragma once

#include "Screen.h"
#include "Vector_Path.h"

#include <cstdint>
#include <vector>

// Adds an antialiased segment to the frame buffer with per-channel
// saturation. Endpoints are in pixels, in any order, anywhere: the segment is
// clipped to a margin of 2 pixels inside the screen of the first call.
void Draw_Line(Screen* screen, float x0, float y0, float x1, float y1, uint32_t colour);
// The same on the vector path given.
void Draw_Line(Screen* screen, float x0, float y0, float x1, float y1, uint32_t colour, Vector_Path path);

// The same, stepping one pixel pair at a time as the rules say: what the fast
// stepping is checked against.
void Draw_Line_Reference(Screen* screen, float x0, float y0, float x1, float y1, uint32_t colour);

struct Line_Segment {
    float x0, y0, x1, y1;
};

// Each segment as Draw_Line draws it, one after another, in one colour: the
// same bytes, drawn in bands of rows side by side.
void Draw_Lines(Screen* screen, const std::vector<Line_Segment>& segments, uint32_t colour);

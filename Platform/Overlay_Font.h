#pragma once

// A small bitmap font of our own for the information overlay: capitals,
// digits, a few signs, and in UTF-8 the em dash and the blocks of a bar
// (U+2588 full, U+2591 light), 5x7 pixels in a 6x9 cell, drawn doubled.

#include <cstddef>
#include <cstdint>

namespace Platform {

constexpr int Glyph_Columns = 5;
constexpr int Glyph_Rows = 7;
constexpr int Glyph_Scale = 2;
constexpr int Glyph_Advance = 6;   // cell width before scaling
constexpr int Line_Height = 9 * Glyph_Scale;

// Draws `text` with its top left corner at (x, y) into a picture of
// width * height pixels, clipped to it; characters without a glyph are blank.
void Draw_Text(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t colour);

}

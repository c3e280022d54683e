/*
 * Draws text into a 32-bit picture from a table of 5x7 glyphs, each spelled out as '#' and '.'
 * characters. Draw_Text walks the string and asks Rows_Of which glyph the text starts with and how
 * many bytes that character takes. It then paints each lit cell as a Glyph_Scale square, clipping
 * every pixel to the picture. A character without a glyph still takes one cell's advance.
 */
#include "Overlay_Font.h"

#include <cstring>

namespace Platform {

namespace {

struct Glyph {
    const char* character; // one character, in UTF-8
    // Seven rows of five pixels, top row first: '#' lit, '.' clear.
    const char* rows;
};

// The characters the overlay needs; lower case letters are drawn as capitals.
constexpr Glyph Glyphs[] = {
    {"0", ".###.#...##..###.#.###..##...#.###."},
    {"1", "..#...##....#....#....#....#...###."},
    {"2", ".###.#...#....#...#...#...#...#####"},
    {"3", "####.....#....#.###.....#....#####."},
    {"4", "...#...##..#.#.#..#.#####...#....#."},
    {"5", "######....####.....#....##...#.###."},
    {"6", ".###.#....#....####.#...##...#.###."},
    {"7", "#####....#...#...#...#....#....#..."},
    {"8", ".###.#...##...#.###.#...##...#.###."},
    {"9", ".###.#...##...#.####....#....#.###."},
    {"A", ".###.#...##...#######...##...##...#"},
    {"B", "####.#...##...#####.#...##...#####."},
    {"C", ".###.#...##....#....#....#...#.###."},
    {"D", "####.#...##...##...##...##...#####."},
    {"E", "######....#....####.#....#....#####"},
    {"F", "######....#....####.#....#....#...."},
    {"G", ".###.#...##....#.####...##...#.####"},
    {"H", "#...##...##...#######...##...##...#"},
    {"I", ".###...#....#....#....#....#...###."},
    {"J", "..###...#....#....#....#.#..#..##.."},
    {"K", "#...##..#.#.#..##...#.#..#..#.#...#"},
    {"L", "#....#....#....#....#....#....#####"},
    {"M", "#...###.###.#.##.#.##...##...##...#"},
    {"N", "#...##...###..##.#.##..###...##...#"},
    {"O", ".###.#...##...##...##...##...#.###."},
    {"P", "####.#...##...#####.#....#....#...."},
    {"Q", ".###.#...##...##...##.#.##..#..##.#"},
    {"R", "####.#...##...#####.#.#..#..#.#...#"},
    {"S", ".#####....#.....###.....#....#####."},
    {"T", "#####..#....#....#....#....#....#.."},
    {"U", "#...##...##...##...##...##...#.###."},
    {"V", "#...##...##...##...##...#.#.#...#.."},
    {"W", "#...##...##...##.#.##.#.##.#.#.#.#."},
    {"X", "#...##...#.#.#...#...#.#.#...##...#"},
    {"Y", "#...##...#.#.#...#....#....#....#.."},
    {"Z", "#####....#...#...#...#...#....#####"},
    {":", ".......#....#.........#....#......."},
    {".", "..........................##...##.."},
    {"+", ".......#....#..#####..#....#......."},
    {"-", "...............#####..............."},
    {"%", "##...##..#...#...#...#...#..##...##"},
    {"/", "....#....#...#...#...#...#....#...."},
    // A figure not known yet, and the filled and empty parts of a bar.
    {"\u2014", "...............#####..............."},
    {"\u2588", "###################################"},
    {"\u2591", "#.#.#.....#.#.#.....#.#.#.....#.#.#"},
};

// The rows of the character `text` starts with, or null for a blank;
// *length gets its bytes.
const char* Rows_Of(const char* text, size_t* length) {
    // Only ASCII lower case is folded, and bytes of a multi-byte character pass through unchanged.
    const char upper = *text >= 'a' && *text <= 'z' ? char(*text - 'a' + 'A') : *text;
    for (const Glyph& glyph : Glyphs) {
        const size_t glyph_length = std::strlen(glyph.character);
        // A single-byte glyph is compared with the folded byte, while a multi-byte one (the dash
        // and the blocks) is compared with its whole UTF-8 sequence, so a sequence cut short by
        // the terminator never matches.
        if (glyph_length == 1 ? glyph.character[0] == upper : std::strncmp(text, glyph.character, glyph_length) == 0) {
            *length = glyph_length;
            return glyph.rows;
        }
    }
    // Any other character is a blank, the continuation bytes of its UTF-8 included.
    *length = 1;
    // Continuation bytes have the form 10xxxxxx, so a whole unknown character takes one cell; for
    // U+00E9, two bytes long, length ends at 2, and the terminator stops the loop.
    while ((text[*length] & 0xC0) == 0x80)
        ++*length;
    return nullptr;
}

}

void Draw_Text(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t colour) {
    // length is set by Rows_Of before the step adds it, even after the continue for a blank, so x
    // moves 12 pixels (6 * 2) per character.
    for (size_t length = 0; *text; text += length, x += Glyph_Advance * Glyph_Scale) {
        const char* rows = Rows_Of(text, &length);
        if (!rows)
            continue;
        for (int row = 0; row < Glyph_Rows; ++row)
            for (int column = 0; column < Glyph_Columns; ++column) {
                // Cell (row, column) is rows[row * 5 + column]; row 2, column 3 is index 13.
                if (rows[row * Glyph_Columns + column] != '#')
                    continue;
                for (int dy = 0; dy < Glyph_Scale; ++dy)
                    for (int dx = 0; dx < Glyph_Scale; ++dx) {
                        // Each lit cell becomes a Glyph_Scale square: column 3 with dx 1 lands at
                        // x + 7.
                        int px = x + column * Glyph_Scale + dx, py = y + row * Glyph_Scale + dy;
                        // Each pixel is clipped on its own, so text that starts off the picture or
                        // runs past its edge is drawn in part.
                        if (px >= 0 && px < width && py >= 0 && py < height)
                            pixels[size_t(py) * width + px] = colour;
                    }
            }
    }
}

}

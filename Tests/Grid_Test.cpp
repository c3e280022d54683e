/*
 * Checks the grid renderer, which draws a mesh of vertices as 16 by 16 pixel cells on a 640x480
 * screen. Each vertex holds texture u, v and a light level in 16.16 fixed point. Each test builds
 * a fresh fixture screen filled with a marker value, makes a grid with Create_Grid over a test
 * texture, sets its vertices, calls render and reads the pixels back. Expected pixels come from
 * the shade table or, for random meshes, from a whole-number reference fill that steps edges down
 * each cell and spans across each row. Texture width checks and set_texture are covered as well.
 */
#include "Grid.h"
#include "Lookup_Table.h"
#include "Test_Platform.h"
#include "Throw_Assertion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
// The 24 grid rows of 16 pixels are centred vertically: top = (480 + 16 - 16 * 24) / 2 = 56, and
// the last cell ends at 56 + 23 * 16 = 424.
constexpr int Top = 56;
constexpr int Bottom = 424;  // one past the grid's last row
// Marker for pixels the grid must not write; a pixel still holding it after render was left alone.
constexpr uint32_t Untouched = 0x12345678;

// A texture of four bytes per texel with a size the test chooses; the grid reads it only through
// the overridden accessors.
class Test_Texture : public Texture {
public:
    Test_Texture(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(4) * width * height) {}
    int width() override { return m_width; }
    int height() override { return m_height; }
    const uint8_t* pixels() override { return m_pixels.data(); }
    int bytes_per_pixel() override { return 4; }

    // Stores the colour's bytes in native order at the texel, the same way Reference_Render reads
    // them back with memcpy.
    void set(int column, int row, uint32_t colour) { std::memcpy(&m_pixels[4 * (row * m_width + column)], &colour, 4); }
    void fill(uint32_t colour) {
        for (int row = 0; row < m_height; ++row)
            for (int column = 0; column < m_width; ++column)
                set(column, row, colour);
    }

private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
};

// Blue holds the texel's column and green its row, so a pixel tells where it
// was sampled; the fourth byte is junk that must not show.
void Fill_With_Addresses(Test_Texture& texture) {
    for (int row = 0; row < texture.height(); ++row)
        for (int column = 0; column < texture.width(); ++column)
            texture.set(column, row, 0x5A000000u | 0x00A00000u | uint32_t(row) << 8 | uint32_t(column));
}

// Each test builds a fresh Fixture, so every screen starts filled with Untouched, and comparisons
// over the whole frame show stray writes.
struct Fixture {
    Test_Platform platform;
    // A 640x480, 32-bit screen built with null for its first two arguments and written through
    // pixels().
    DDraw_Screen screen{nullptr, nullptr, Width, Height, 32};

    Fixture() {
        for (int i = 0; i < Width * Height; ++i)
            screen.pixels()[i] = Untouched;
    }
    uint32_t pixel(int x, int y) { return screen.pixels()[y * Width + x]; }
};

// Vertices are stored row-major, column_count to a row, which both this helper and
// Reference_Render's at() rely on.
void Set_Vertices(Grid& grid, const std::function<Grid_Vertex(int i, int j)>& vertex) {
    for (int i = 0; i < grid.row_count(); ++i)
        for (int j = 0; j < grid.column_count(); ++j)
            grid.vertices()[i * grid.column_count() + j] = vertex(i, j);
}

// The shade table holds 512 rows of 256 entries. Row 256 leaves a channel as it is, row 255 gives
// (255 x) >> 8, and rows 0 and 1 give 0 for every channel, as the light tests assert.
uint8_t Shade(int level, uint8_t x) { return s_shade_table->m_data[level * 256 + x]; }

// The fill restated in whole numbers: floor divisions where the renderer
// shifts, positive residues where it masks, 32-bit wrapping made explicit.
int64_t Floor_Div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Floor_Div rounds towards minus infinity, so Floor_Div(-1, 16) is -1 where C++ division gives 0.
// Residue is the remainder in 0..m-1, so Residue(-3, 256) is 253.
int64_t Residue(int64_t a, int64_t m) { return ((a % m) + m) % m; }
// Maps any sum into the signed 32-bit range, as the renderer's int32 accumulators wrap:
// Wrap32(2^31) is -2^31.
int64_t Wrap32(int64_t a) { return Residue(a + (int64_t(1) << 31), int64_t(1) << 32) - (int64_t(1) << 31); }
// Keeps a difference's low 24 bits as a signed value: Low24(2^23) is -2^23, and 2^24 + 16 * 65536
// becomes 16 * 65536.
int64_t Low24(int64_t a) { return Residue(a + (1 << 23), 1 << 24) - (1 << 23); }
// Texel steps use only the 24-bit difference, while light uses all 32 bits; each is divided over
// 16 pixels. Traced: u values 2^23 apart give Low24 = -2^23 and a step of -2^19, which is -8
// texels per pixel, the case that TexelCoordinatesStepWrapAndCentre names.
int64_t Texel_Step(int64_t from, int64_t to) { return Floor_Div(Low24(to - from), 16); }
int64_t Light_Step(int64_t from, int64_t to) { return Floor_Div(Wrap32(to - from), 16); }

// A vertex widened to 64 bits, so that every wrap in the reference is done by Wrap32 and not by
// overflow.
struct Point {
    int64_t u, v, light;
};

Point Step(const Point& from, const Point& to) {
    return {Texel_Step(from.u, to.u), Texel_Step(from.v, to.v), Light_Step(from.light, to.light)};
}

// Moves a point by one pixel or one pixel row, wrapping each field to 32 bits after the add.
void Advance(Point& p, const Point& step) {
    p = {Wrap32(p.u + step.u), Wrap32(p.v + step.v), Wrap32(p.light + step.light)};
}

// Takes the frame by value and returns it with every cell drawn; pixels outside the cells keep
// their input values. In each cell the left and right edges start at the top corners and step down
// a sixteenth of the edge per row, and the span step is taken afresh from the current edges on
// each row.
std::vector<uint32_t> Reference_Render(std::vector<uint32_t> frame, Test_Texture& texture, int columns, int rows,
                                       const Grid_Vertex* vertices) {
    const int tw = texture.width(), th = texture.height();
    // Centres the rows vertically; for 7 rows the top is (480 + 16 - 112) / 2 = 192.
    const int top = (Height + 16 - 16 * rows) / 2;
    auto at = [&](int i, int j) {
        const Grid_Vertex& g = vertices[i * columns + j];
        return Point{g.u, g.v, g.light};
    };
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j + 1 < columns; ++j) {
            Point left = at(i, j), right = at(i, j + 1);
            const Point left_step = Step(left, at(i + 1, j)), right_step = Step(right, at(i + 1, j + 1));
            for (int y = 0; y < 16; ++y) {
                Point p = left;
                const Point step = Step(left, right);
                for (int x = 0; x < 16; ++x) {
                    // The column adds half the texture's height and the row adds half its width
                    // before wrapping, which the 256x128 and 128x256 cases pin down.
                    const int64_t column = Residue(Floor_Div(p.u, 65536) + th / 2, tw);
                    const int64_t row = Residue(Floor_Div(p.v, 65536) + tw / 2, th);
                    // The level is the light's whole part modulo 512, so a whole part of 764 picks
                    // shade row 252.
                    const int level = int(Residue(Floor_Div(p.light, 65536), 512));
                    uint32_t texel;
                    std::memcpy(&texel, texture.pixels() + 4 * (row * tw + column), 4);
                    // Only the low three bytes of the texel are shaded; the fourth is replaced by
                    // 0xFF.
                    frame[(top + 16 * i + y) * Width + 16 * j + x] =
                        0xFF000000u | uint32_t(Shade(level, uint8_t(texel >> 16))) << 16 |
                        uint32_t(Shade(level, uint8_t(texel >> 8))) << 8 | Shade(level, uint8_t(texel));
                    Advance(p, step);
                }
                Advance(left, left_step);
                Advance(right, right_step);
            }
        }
    return frame;
}

}

TEST(Grid, NewGridBlackensExactlyRows56To423) {
    Fixture f;
    Test_Texture texture(256, 256);
    Fill_With_Addresses(texture);
    Holder<Grid> grid = Create_Grid(&f.screen, &texture, 41, 24);
    EXPECT_EQ(grid->column_count(), 41);
    EXPECT_EQ(grid->row_count(), 24);
    // A new grid's vertices are all zero, so every cell samples at shade level 0, which renders
    // black.
    for (int k = 0; k < 41 * 24; ++k) {
        const Grid_Vertex& v = grid->vertices()[k];
        ASSERT_TRUE(v.u == 0 && v.v == 0 && v.light == 0) << k;
    }
    grid->render();
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            ASSERT_EQ(f.pixel(x, y), (y >= Top && y < Bottom) ? 0xFF000000u : Untouched) << x << "," << y;
}

// With a single row or column there is no cell, so the whole screen keeps the marker.
TEST(Grid, OneRowOrOneColumnDrawsNothing) {
    const struct {
        int columns, rows;
    } cases[] = {{41, 1}, {1, 24}, {1, 1}};
    for (const auto& c : cases) {
        Fixture f;
        Test_Texture texture(4, 4);
        texture.fill(0xFFFFFFFF);
        Holder<Grid> grid = Create_Grid(&f.screen, &texture, c.columns, c.rows);
        Set_Vertices(*grid.get(), [](int, int) { return Grid_Vertex{0, 0, 256 << 16}; });
        grid->render();
        for (int k = 0; k < Width * Height; ++k)
            ASSERT_EQ(f.screen.pixels()[k], Untouched) << c.columns << "x" << c.rows;
    }
}

TEST(Grid, LightSelectsTheShadeRowModulo512) {
    const uint32_t texel = 0x00FF8010;  // red 255, green 128, blue 16
    const struct {
        // Light is 16.16: 3 * 255 * 65535 has whole part 764, which wraps to 252, and -(1 << 16)
        // has whole part -1, which wraps to 511.
        int32_t light;
        uint32_t expected;
    } cases[] = {
        {256 << 16, 0xFFFF8010},                                 // unchanged
        {(256 << 16) + 0xFFFF, 0xFFFF8010},                      // the fraction is dropped
        {255 << 16, 0xFF000000u | 254 << 16 | 127 << 8 | 15},    // (255 x) >> 8
        {3 * 255 * 65535, 0xFF000000u | 251 << 16 | 126 << 8 | 15},  // 764 wraps to 252
        {1 << 16, 0xFF000000},                                   // (1 x) >> 8
        {-(1 << 16), 0xFF000000u | 255 << 16 | uint32_t(Shade(511, 128)) << 8 | Shade(511, 16)},
    };
    for (const auto& c : cases) {
        Fixture f;
        Test_Texture texture(8, 8);
        // The 0xA0 top byte checks that the fourth texel byte never reaches the screen; u and v
        // vary, but every texel is the same.
        texture.fill(0xA0000000u | texel);
        Holder<Grid> grid = Create_Grid(&f.screen, &texture, 41, 24);
        Set_Vertices(*grid.get(), [&](int i, int j) { return Grid_Vertex{j * (3 << 16), i * (5 << 16), c.light}; });
        grid->render();
        for (int y = Top; y < Bottom; ++y)
            for (int x = 0; x < Width; ++x)
                ASSERT_EQ(f.pixel(x, y), c.expected) << std::hex << c.light << std::dec << " at " << x << "," << y;
    }
}

TEST(Grid, LightIsInterpolatedAcrossAndDownEachCell) {
    Fixture f;
    Test_Texture texture(1, 1);
    texture.fill(0x00C86432);
    Holder<Grid> grid = Create_Grid(&f.screen, &texture, 41, 24);
    // 8 levels per pixel across, 4 per pixel row down; far cells wrap past 511.
    Set_Vertices(*grid.get(), [](int i, int j) { return Grid_Vertex{0, 0, (j * 128 + i * 64) << 16}; });
    grid->render();
    for (int y = Top; y < Bottom; ++y)
        for (int x = 0; x < Width; ++x) {
            // At x = 16 j + k the light is 128 j + 8 k levels, so the level is 8 per pixel across
            // plus 4 per row down, masked to 0..511.
            const int level = (8 * x + 4 * (y - Top)) & 511;
            const uint32_t expected =
                0xFF000000u | uint32_t(Shade(level, 0xC8)) << 16 | uint32_t(Shade(level, 0x64)) << 8 | Shade(level, 0x32);
            ASSERT_EQ(f.pixel(x, y), expected) << x << "," << y;
        }
}

// Each case sets u = j * du and v = i * dv; the texel sampled at a pixel then
// follows from the whole-texel steps per pixel (across and down) that the
// 24-bit differences give.
TEST(Grid, TexelCoordinatesStepWrapAndCentre) {
    const struct {
        const char* name;
        int texture_width, texture_height;
        int32_t du, dv;
        int step_u, step_v;  // texels per pixel
    } cases[] = {
        {"one texel per pixel", 256, 256, 16 << 16, 16 << 16, 1, 1},
        {"backwards and faster", 256, 256, -(16 << 16), 48 << 16, -1, 3},
        {"2^23 apart steps back by 8 across", 256, 256, 1 << 23, 0, -8, 0},
        {"2^23 apart steps back by 8 down", 256, 256, 0, 1 << 23, 0, -8},
        {"bits above 24 are lost", 256, 256, (1 << 24) + (16 << 16), (3 << 24) + (32 << 16), 1, 2},
        {"256 wide, 128 high: centred with the other half", 256, 128, 16 << 16, 16 << 16, 1, 1},
        {"128 wide, 256 high", 128, 256, 16 << 16, 16 << 16, 1, 1},
    };
    for (const auto& c : cases) {
        Fixture f;
        Test_Texture texture(c.texture_width, c.texture_height);
        Fill_With_Addresses(texture);
        Holder<Grid> grid = Create_Grid(&f.screen, &texture, 41, 24);
        Set_Vertices(*grid.get(), [&](int i, int j) {
            return Grid_Vertex{int32_t(uint32_t(j) * uint32_t(c.du)), int32_t(uint32_t(i) * uint32_t(c.dv)), 256 << 16};
        });
        grid->render();
        for (int y = Top; y < Bottom; ++y)
            for (int x = 0; x < Width; ++x) {
                const int j = x / 16, i = (y - Top) / 16;
                // The cell's top-left vertex gives the start, and the whole-texel step is
                // multiplied by the pixel's offset in the cell. This holds because every du and dv
                // is a whole number of texels per 16 pixels.
                const int u = (int32_t(uint32_t(j) * uint32_t(c.du)) >> 16) + c.step_u * (x % 16);
                const int v = (int32_t(uint32_t(i) * uint32_t(c.dv)) >> 16) + c.step_v * ((y - Top) % 16);
                // Texture sides are powers of two, so masking with the side minus one also wraps
                // negative coordinates.
                const int column = (u + c.texture_height / 2) & (c.texture_width - 1);
                const int row = (v + c.texture_width / 2) & (c.texture_height - 1);
                ASSERT_EQ(f.pixel(x, y), 0xFFA00000u | uint32_t(row) << 8 | uint32_t(column))
                    << c.name << " at " << x << "," << y;
            }
    }
}

// The span steps are taken afresh from the edges on every pixel row, so a
// cell with one raised corner fans out row by row.
TEST(Grid, SpanStepsFollowTheEdgesRowByRow) {
    Fixture f;
    Test_Texture texture(256, 256);
    Fill_With_Addresses(texture);
    Holder<Grid> grid = Create_Grid(&f.screen, &texture, 41, 24);
    Set_Vertices(*grid.get(), [](int i, int j) { return Grid_Vertex{(i == 1 && j == 1) ? 64 << 16 : 0, 0, 256 << 16}; });
    grid->render();
    for (int m = 0; m < 16; ++m)
        for (int k = 0; k < 16; ++k) {
            // In cell (0, 0) the right edge gains 64 / 16 = 4 texels per pixel row, so on row m
            // the span steps m / 4 texels per pixel. v stays 0, which lands on row 128 of the
            // 256-high texture.
            const int column = (k * m / 4 + 128) & 255;
            ASSERT_EQ(f.pixel(k, Top + m), 0xFFA00000u | 128 << 8 | uint32_t(column)) << k << "," << m;
        }
}

// Random meshes of random sizes over random textures: vertex values of any
// sign and size, so that every shift meets negative numbers.
TEST(Grid, RandomMeshesMatchAPlainReference) {
    // A fixed seed keeps the meshes the same on every run. Mesh 0 is the full 41x24 grid; the
    // others have 2 to 9 columns and 2 to 7 rows.
    std::mt19937 random(13);
    auto any = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
    for (int n = 0; n < 24; ++n) {
        Fixture f;
        // Each side is a power of two from 1 to 256, and every texel gets random bytes, including
        // the fourth.
        Test_Texture texture(1 << any(0, 8), 1 << any(0, 8));
        for (int row = 0; row < texture.height(); ++row)
            for (int column = 0; column < texture.width(); ++column)
                texture.set(column, row, uint32_t(any(0, 0xFFFFFFFF)));
        const int columns = n == 0 ? 41 : int(any(2, 9)), rows = n == 0 ? 24 : int(any(2, 7));
        // Full 32-bit values, or values near zero of either sign.
        const int64_t range = n % 2 ? int64_t(1) << 31 : int64_t(1) << 22;
        Holder<Grid> grid = Create_Grid(&f.screen, &texture, columns, rows);
        Set_Vertices(*grid.get(), [&](int, int) {
            return Grid_Vertex{int32_t(any(-range, range - 1)), int32_t(any(-range, range - 1)),
                               int32_t(any(-range, range - 1))};
        });
        // The reference starts from the same marker-filled frame, so the comparison also covers
        // pixels outside the cells.
        const std::vector<uint32_t> before(f.screen.pixels(), f.screen.pixels() + Width * Height);
        const std::vector<uint32_t> expected =
            Reference_Render(before, texture, columns, rows, grid->vertices());
        grid->render();
        for (int k = 0; k < Width * Height; ++k)
            ASSERT_EQ(f.screen.pixels()[k], expected[k])
                << "mesh " << n << " (" << columns << "x" << rows << ") at " << k % Width << "," << k / Width;
    }
}

TEST(Grid, WidthsThatAreNotPowersOfTwoUpTo1024AreReported) {
    const struct {
        int width;
        bool valid;
    } cases[] = {{1, true}, {2, true}, {64, true}, {1024, true}, {640, false}, {2048, false}, {3, false}, {0, false}};
    for (const auto& c : cases) {
        Fixture f;
        Test_Texture texture(c.width, 4);
        if (c.valid) {
            EXPECT_NO_THROW(Create_Grid(&f.screen, &texture, 41, 24)) << c.width;
            continue;
        }
        try {
            Create_Grid(&f.screen, &texture, 41, 24);
            ADD_FAILURE() << c.width << " accepted";
        } catch (const QEV_Lib::Assertion_Failure& failure) {
            EXPECT_EQ(failure.m_expression, "!\"invalid texture width\"");
            EXPECT_EQ(failure.m_message, "");
            EXPECT_EQ(failure.m_file, "Grid");
            EXPECT_EQ(failure.m_line, 0u);
        }
    }
}

TEST(Grid, SetTextureSwapsTheSourceAndKeepsTheVertices) {
    Fixture f;
    Test_Texture first(256, 256), second(128, 256), wrong(640, 256);
    Fill_With_Addresses(first);
    Fill_With_Addresses(second);
    Holder<Grid> grid = Create_Grid(&f.screen, &first, 41, 24);
    Set_Vertices(*grid.get(), [](int i, int j) { return Grid_Vertex{j << 20, i << 20, 256 << 16}; });
    grid->set_texture(&second);
    // The rejected 640-wide texture must leave the vertices in place, as the next line checks, and
    // the 128-wide texture set just before it is the one render samples.
    EXPECT_THROW(grid->set_texture(&wrong), QEV_Lib::Assertion_Failure);
    EXPECT_EQ(grid->vertices()[41 * 2 + 3].u, 3 << 20);
    grid->render();
    // Column (x + 128) & 127 and row (y - 56 + 64) & 255 of the 128-wide texture.
    EXPECT_EQ(f.pixel(0, Top), 0xFFA00000u | 64 << 8 | 0);
    EXPECT_EQ(f.pixel(200, Top + 100), 0xFFA00000u | 164 << 8 | 72);
}

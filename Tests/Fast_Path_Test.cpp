// The fast grid, line and grey drawing and the batched angles against their
// plain references, bit for bit, on random input: wrapping and negative
// coordinates, every texture width, lines clipped, far away and not numbers
// at all, grey runs of every length from every alignment, and angles of
// every range, sign and special value.

#include "Add_Grey.h"
#include "Atan2_Each.h"
#include "Bands.h"
#include "Draw_Line.h"
#include "Grid_Cells.h"
#include "Line_Run.h"
#include "Lookup_Table.h"
#include "Test_Platform.h"
#include "Vector_Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;

using Render = std::function<void(const Grid_Cells&, int, int)>;

// Every vector path this processor has, for the kernels that take one.
std::vector<Vector_Path> Vector_Paths() {
    std::vector<Vector_Path> paths = Available_Vector_Paths();
    paths.erase(paths.begin());
    return paths;
}

std::vector<Render> Fast_Renders() {
    std::vector<Render> renders;
    for (Vector_Path path : Vector_Paths())
        renders.push_back([path](const Grid_Cells& cells, int first, int last) {
            Render_Cells(cells, first, last, path);
        });
    return renders;
}

// A vertex value: anything at all, or a small move from a neighbour, as the
// scenes make them.
int32_t Coordinate(std::mt19937& random, int32_t neighbour) {
    switch (random() % 3) {
    case 0:
        return int32_t(random());
    case 1:
        return int32_t(uint32_t(neighbour) + uint32_t(int32_t(random() % (64 << 16)) - (32 << 16)));
    default:
        return int32_t(uint32_t(neighbour) + uint32_t(int32_t(random() % (1 << 25)) - (1 << 24)));
    }
}

struct Random_Grid {
    int columns, rows;
    std::vector<Grid_Vertex> vertices;
    int texture_width, texture_height;
    std::vector<uint8_t> texels;

    Random_Grid(std::mt19937& random, int width_shift) {
        columns = 2 + int(random() % 40);
        rows = 2 + int(random() % 29);
        if (random() % 8 == 0)
            columns = 41, rows = 24;
        vertices.resize(size_t(columns) * rows);
        Grid_Vertex last{0, 0, 0};
        for (Grid_Vertex& v : vertices) {
            v = {Coordinate(random, last.u), Coordinate(random, last.v), Coordinate(random, last.light)};
            last = v;
        }
        texture_width = 1 << width_shift;
        // Heights that are not powers of two still stay inside the texture.
        const int height_shift = int(random() % uint32_t(std::max(1, 19 - width_shift)));
        texture_height = random() % 4 == 0 ? 1 + int(random() % 300) : 1 << std::min(height_shift, 10);
        texels.resize(size_t(4) * texture_width * texture_height);
        for (uint8_t& t : texels)
            t = uint8_t(random());
    }

    Grid_Cells cells(uint32_t* pixels) const {
        return {pixels,
                Width,
                (unsigned(Height) + 16 - 16 * unsigned(rows)) >> 1,
                texels.data(),
                s_shade_table->m_data,
                vertices.data(),
                columns,
                texture_width / 2,
                texture_height / 2,
                __builtin_ctz(unsigned(texture_width)),
                texture_height - 1,
                texture_width - 1};
    }
};

}

TEST(Fast_Path, GridCellsMatchThePlainLoopOnRandomMeshes) {
    std::mt19937 random(14);
    std::vector<uint32_t> background(Width * Height);
    for (uint32_t& p : background)
        p = uint32_t(random());
    // Bands of cell rows drawn on three threads, as the capture draws them.
    Bands::Set_Band_Threads(3);
    const Render in_bands = [](const Grid_Cells& cells, int first, int last) {
        Bands::Run_In_Bands(last - first, [&](int band_first, int band_last) {
            Render_Cells(cells, first + band_first, first + band_last);
        });
    };
    for (int trial = 0; trial < 220; ++trial) {
        const Random_Grid grid(random, trial % 11);
        std::vector<uint32_t> expected = background;
        Render_Cells_Reference(grid.cells(expected.data()), 0, grid.rows - 1);
        std::vector<Render> renders = Fast_Renders();
        renders.push_back(in_bands);
        for (Render render : renders) {
            std::vector<uint32_t> actual = background;
            render(grid.cells(actual.data()), 0, grid.rows - 1);
            ASSERT_TRUE(actual == expected) << "trial " << trial << ": texture " << grid.texture_width << "x"
                                            << grid.texture_height << ", " << grid.columns << "x" << grid.rows;
        }
    }
}

namespace {

float Line_Coordinate(std::mt19937& random, float size) {
    std::uniform_real_distribution<float> inside(-20.0f, size + 20.0f);
    switch (random() % 16) {
    case 0:
        return std::uniform_real_distribution<float>(-1e7f, 1e7f)(random);
    case 1:
        return std::numeric_limits<float>::quiet_NaN();
    case 2:
        return random() % 2 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    case 3:
        return random() % 2 ? 2.0f : size - 2.0f;
    case 4:
        return float(int(random() % uint32_t(size)));
    default:
        return inside(random);
    }
}

// Two screens holding the same random pixels, each byte limited by mask.
struct Screen_Pair {
    Test_Platform platform;
    DDraw_Screen plain{nullptr, nullptr, Width, Height, 32};
    DDraw_Screen other{nullptr, nullptr, Width, Height, 32};

    Screen_Pair(std::mt19937& random, uint32_t mask) {
        for (int i = 0; i < Width * Height; ++i)
            plain.pixels()[i] = other.pixels()[i] = uint32_t(random()) & mask;
    }
    bool same() { return std::memcmp(plain.pixels(), other.pixels(), Width * Height * 4) == 0; }
};

}

TEST(Fast_Path, LinesMatchThePlainSteppingOnRandomSegments) {
    for (Vector_Path path : Vector_Paths()) {
        std::mt19937 random(62);
        Screen_Pair screens(random, 0x3F3F3F3F);
        DDraw_Screen& plain = screens.plain;
        DDraw_Screen& fast = screens.other;
        for (int line = 0; line < 60000; ++line) {
            float x0 = Line_Coordinate(random, Width), y0 = Line_Coordinate(random, Height);
            float x1, y1;
            if (random() % 2) {
                // Short segments, as the wire figures draw them.
                x1 = x0 + std::uniform_real_distribution<float>(-40.0f, 40.0f)(random);
                y1 = y0 + std::uniform_real_distribution<float>(-40.0f, 40.0f)(random);
            } else {
                x1 = Line_Coordinate(random, Width);
                y1 = Line_Coordinate(random, Height);
            }
            const uint32_t colour = uint32_t(random());
            Draw_Line_Reference(&plain, x0, y0, x1, y1, colour);
            Draw_Line(&fast, x0, y0, x1, y1, colour, path);
            if (line % 500 == 499 || line < 100) {
                ASSERT_TRUE(screens.same()) << Vector_Path_Name(path) << ", by line " << line << ": (" << x0 << ", "
                                            << y0 << ") to (" << x1 << ", " << y1 << ")";
            }
        }
    }
}

// A band of rows takes only its own pixels of a run, a step on the band's edge
// only one of its pair: cut the rows anywhere, one row a band included, and
// the pieces add up to the whole run.
TEST(Fast_Path, RunsCutIntoBandsOfRowsAddUpToTheWholeRun) {
    std::mt19937 random(29);
    std::vector<uint32_t> background(size_t(Width) * Height);
    for (uint32_t& p : background)
        p = uint32_t(random());
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<uint32_t> expected = background, actual = background;
        const bool steep = trial % 2 == 0;
        const int along = steep ? Height : Width, across = steep ? Width : Height;
        Line_Run run{};
        run.count = 1 + int(random() % uint32_t(trial % 3 == 0 ? 8 : along - 1));
        run.start = int(random() % uint32_t(along - run.count + 1));
        // Both ends of the run between 0 and across - 2, so that every pair
        // lies on the frame; flat, slow and steep slopes of both signs.
        const int32_t first_b = int32_t(random() % uint32_t((across - 2) << 16));
        const int32_t last_b = trial % 5 == 0 ? std::max(first_b + int32_t(random() % 5) - 2, 0)
                                              : int32_t(random() % uint32_t((across - 2) << 16));
        // Rounded towards zero, so the run ends between first_b and last_b.
        run.step = run.count > 1 ? (last_b - first_b) / (run.count - 1) : 0;
        run.position = first_b;
        if (trial % 7 < 2) {
            // Steps that land exactly on the rows' edges.
            run.position = int32_t(random() % uint32_t(across - 2)) << 16;
            run.step = (int(random() % 3) - 1) * (65536 >> (random() % 9));
            const int64_t room = run.step > 0 ? ((int64_t(across - 2) << 16) - 1 - run.position) : run.position;
            if (run.step != 0)
                run.count = int(std::min<int64_t>(run.count, room / std::abs(run.step) + 1));
        }
        run.major = steep ? Width : 1;
        run.minor = steep ? 1 : Width;
        run.colour = uint32_t(random());
        run.pixels = expected.data();
        Add_Line_Run_Reference(run);
        run.pixels = actual.data();
        for (int first = 0; first < Height;) {
            const int last = std::min(Height, first + 1 + int(random() % (trial % 3 == 0 ? 3 : 60)));
            Add_Line_Run_Rows(run, first, last);
            first = last;
        }
        ASSERT_TRUE(actual == expected) << "trial " << trial << ": " << (steep ? "steep" : "flat") << " run of "
                                        << run.count << " from " << run.start << ", b " << run.position << " step "
                                        << run.step;
    }
}

// Lines one after another on a screen that saturates, against the same lines
// drawn in bands of rows on three threads: the add drops low bits, so each
// pixel must see its lines in their order.
TEST(Fast_Path, LinesDrawnInBandsMatchLinesDrawnOneAfterAnother) {
    std::mt19937 random(41);
    Screen_Pair screens(random, 0x7F7F7F7F);
    Bands::Set_Band_Threads(3);
    for (int batch = 0; batch < 40; ++batch) {
        std::vector<Line_Segment> segments(200 + random() % 400);
        for (Line_Segment& s : segments) {
            s.x0 = Line_Coordinate(random, Width);
            s.y0 = Line_Coordinate(random, Height);
            // Short segments as the figures draw them, and flat ones along
            // the rows where the bands meet.
            switch (random() % 3) {
            case 0:
                s.x1 = s.x0 + std::uniform_real_distribution<float>(-40.0f, 40.0f)(random);
                s.y1 = s.y0 + std::uniform_real_distribution<float>(-40.0f, 40.0f)(random);
                break;
            case 1:
                s.y0 = float(Height / 3 * (1 + random() % 2)) + std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
                s.x1 = Line_Coordinate(random, Width);
                s.y1 = s.y0 + std::uniform_real_distribution<float>(-3.0f, 3.0f)(random);
                break;
            default:
                s.x1 = Line_Coordinate(random, Width);
                s.y1 = Line_Coordinate(random, Height);
            }
        }
        const uint32_t colour = uint32_t(random());
        for (const Line_Segment& s : segments)
            Draw_Line_Reference(&screens.plain, s.x0, s.y0, s.x1, s.y1, colour);
        Draw_Lines(&screens.other, segments, colour);
        ASSERT_TRUE(screens.same()) << "batch " << batch;
    }
    Bands::Set_Band_Threads(1);
}

TEST(Fast_Path, GreyAddsMatchThePlainLoopAtEveryLengthAndAlignment) {
    std::mt19937 random(17);
    std::vector<uint32_t> under(64);
    std::vector<uint8_t> grey(64);
    for (int trial = 0; trial < 2000; ++trial) {
        // Saturated, bare and random pixels and greys, so both carries and
        // their absence show.
        for (uint32_t& pixel : under)
            pixel = trial % 3 == 0 ? 0x00FFFFFFu : trial % 3 == 1 ? uint32_t(random()) & 0x00FEFEFEu : uint32_t(random());
        for (uint8_t& g : grey)
            g = uint8_t(trial % 5 == 0 ? 255 : random());
        const size_t start = random() % 8, count = random() % 50;
        std::vector<uint32_t> expected = under;
        Add_Grey_Reference(expected.data() + start, grey.data() + (start + trial) % 8, count);
        for (Vector_Path path : Vector_Paths()) {
            std::vector<uint32_t> actual = under;
            Add_Grey(actual.data() + start, grey.data() + (start + trial) % 8, count, path);
            ASSERT_TRUE(actual == expected) << Vector_Path_Name(path) << ", trial " << trial << ": " << count
                                            << " pixels from " << start;
        }
    }
}

namespace {

float Float_Of(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

}

TEST(Fast_Path, AnglesMatchTheReferenceBitForBit) {
    std::vector<float> y, x;
    // Zeros of both signs, infinities, NaNs of both signs, quiet and
    // signalling, 1, the extremes and the neighbours of range ends, each
    // with each.
    const float inf = std::numeric_limits<float>::infinity();
    const float special[] = {0.0f,
                             -0.0f,
                             inf,
                             -inf,
                             std::nanf(""),
                             -std::nanf(""),
                             Float_Of(0x7f800001u), // signalling
                             Float_Of(0xffc00005u),
                             1.0f,
                             -1.0f,
                             0.4375f,
                             -1.1875f,
                             2.4375f,
                             0.6875f,
                             Float_Of(1),
                             Float_Of(0x80000001u),
                             Float_Of(0x7f7fffffu),
                             Float_Of(0x3f800001u),
                             Float_Of(0x3f7fffffu),
                             1e-30f,
                             3.0e25f};
    for (float a : special)
        for (float b : special) {
            y.push_back(a);
            x.push_back(b);
        }
    std::mt19937 random(23);
    for (int i = 0; i < 300000; ++i) {
        switch (i % 4) {
        case 0: // any bits at all
            y.push_back(Float_Of(uint32_t(random())));
            x.push_back(Float_Of(uint32_t(random())));
            break;
        case 1: // the scenes' offsets and rays
            y.push_back(std::uniform_real_distribution<float>(-50.0f, 50.0f)(random));
            x.push_back(std::uniform_real_distribution<float>(-50.0f, 50.0f)(random));
            break;
        case 2: // x = 1 over the whole range of y
            y.push_back(Float_Of(uint32_t(random())));
            x.push_back(1.0f);
            break;
        default: // exponents far apart, about the cut-offs at 2^60
            y.push_back(std::ldexp(std::uniform_real_distribution<float>(-1.0f, 1.0f)(random), int(random() % 140) - 70));
            x.push_back(std::ldexp(std::uniform_real_distribution<float>(-1.0f, 1.0f)(random), int(random() % 140) - 70));
        }
    }
    std::vector<float> expected(y.size()), actual(y.size());
    Atan2_Each_Reference(y.data(), x.data(), expected.data(), y.size());
    // From every offset, so that each value passes through the vectors and
    // the tail alike.
    for (size_t offset = 0; offset < 17; offset += 8) {
        Atan2_Each(y.data() + offset, x.data() + offset, actual.data() + offset, y.size() - offset);
        for (size_t i = offset; i < y.size(); ++i)
            ASSERT_EQ(std::memcmp(&expected[i], &actual[i], 4), 0)
                << "atan2(" << std::hexfloat << y[i] << ", " << x[i] << "): " << expected[i] << ", not " << actual[i];
    }
}

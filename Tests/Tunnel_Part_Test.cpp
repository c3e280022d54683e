#include "Colour.h"
#include "Fixed_Point.h"
#include "Scene_Fixture.h"
#include "Tunnel_Part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

// Every vertex at texel 0, 0 with the darkest level the scene allows: what a
// zero forward vector gives.
bool All_Dark(Tunnel_Part& part) {
    Grid* grid = part.grid();
    const Grid_Vertex* vertex = grid->vertices();
    for (int i = 0; i < grid->column_count() * grid->row_count(); ++i)
        if (vertex[i].u != 0 || vertex[i].v != 0 || vertex[i].light != 4 * 65535)
            return false;
    return true;
}

std::vector<uint32_t> Frame(Screen& screen) {
    return std::vector<uint32_t>(screen.pixels(), screen.pixels() + screen.width() * screen.height());
}

uint32_t Rotate_Right(uint32_t value, int bits) { return value >> bits | value << (32 - bits); }

struct Vec {
    float x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(float k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

struct Ramp_Row {
    int start_row, end_row;
    float from, to;
};

// The scene's rules, written out plainly: its state in 32-bit floats, as the
// scene keeps it, and the ray cast in double precision.
struct Tunnel_Model {
    // The music plays (order, row); position() reports the row after it.
    void update(uint32_t ms, int order, int row) {
        const double seconds = double(ms) * 0.001;
        const int ahead_order = row == 63 ? order + 1 : order;
        const int ahead_row = row == 63 ? 0 : row + 1;
        if (!started) {
            started = true;
            time_origin = float(seconds);
        }
        time = float(seconds - time_origin);

        const bool odd_pair = order == 11 || order == 13;
        auto beat = [&](float new_flash, float new_kick) {
            flash = new_flash;
            kick = new_kick;
        };
        if (row % 32 == 22 && prev != 22)
            beat(1.5f, 0.4f);
        if (order == 10 && row % 8 == 3 && prev != 0)
            beat(2.0f, 1.0f);
        if (odd_pair && row < 48 && row % 8 == 3 && prev != 0)
            beat(2.0f, 1.0f);
        if (odd_pair && (row == 51 || row == 57) && row != prev)
            beat(2.0f, 1.0f), swing = 1.0f;
        if (odd_pair && row == 53 && row != prev)
            beat(2.0f, -3.6f), swing = 2.0f;
        if (odd_pair && (row == 49 || row == 55) && row != prev)
            beat(1.2f, 0.2f), swing = -2.0f;
        if (order == 12 && row < 27)
            brightness = 0.45f, texture = 1;
        if (order == 12 && row >= 27 && row % 8 == 3 && prev != 0)
            beat(2.0f, 1.0f);
        if (order == 12 && row >= 27)
            brightness = 1.0f;

        const float t = time;
        eye = {0, 0, 80 * t};
        const Vec d0 = {0.1f * std::sin(30.5f * t) * std::sin(30.5f * t), 0.1f * std::cos(40 * t) * std::cos(40 * t),
                        1.2f + std::cos(20.9f * t)};
        if (order < 12) {
            forward = kick * d0;
        } else {
            forward = kick * d0 + ((1 - kick) * (1 - axis_fade)) * Vec{0, 0, 1};
            eye.z *= 1.6f;
            forward = forward + swing * Vec{std::sin(t), std::cos(t + 2332.23f), std::cos(t)};
            roll = swing;
            axis_fade *= 0.92f;
        }

        if (order < 14) {
            angle = 0;
        } else {
            texture = 2;
            angle = 0.03f * (70 * ramp(seconds, ahead_order, ahead_row) - angle);
            const float a = angle;
            if (ahead_order % 2 == 1) {
                forward = {0, -std::sin(a), std::cos(a)};
                roll = -a;
            } else {
                forward = {std::sin(a), 0, std::cos(a)};
                roll = a;
            }
            fov_scale = a + 1;
            const int q = ahead_row % 16;
            if ((q == 0 || q == 10) && q != prev)
                morph = 1.0f, flash = 1.4f;
            if (ahead_order >= 18)
                fade *= 1.01f;
        }
        prev = row;
        cast();
        flash += (1 - flash) * 0.65f;
        kick *= 0.1f;
        swing *= 0.95f;
        morph *= 0.85f;
    }

    float ramp(double seconds, int order, int row) {
        static const std::vector<Ramp_Row> tables[] = {
            {{0, 1, 1.0f, 0.5f}, {1, 12, 0.5f, 0.5f}, {12, 18, 0.3f, 0.3f}, {18, 29, 0.3f, 0.0f},
             {44, 48, 0.86f, 0.86f}, {48, 63, 0.86f, 0.0f}},
            {{0, 2, 1.5f, 1.5f}, {2, 3, 1.5f, 0.75f}, {3, 6, 0.75f, 0.75f}, {6, 18, 0.34f, 0.24f},
             {18, 29, 0.24f, 0.0f}, {44, 48, 0.22f, 0.22f}, {48, 63, 0.22f, 1.4f}},
            {{0, 3, 2.0f, 1.0f}, {3, 6, 2.0f, 1.0f}, {6, 7, 0.6f, 0.3f}, {18, 29, 0.3f, 0.0f},
             {44, 48, 0.86f, 0.86f}, {48, 63, 0.86f, 0.0f}},
            {{0, 1, 1.5f, 1.5f}, {1, 2, 1.5f, 1.5f}, {2, 3, 0.75f, 0.75f}, {3, 4, 1.6f, 1.5f},
             {4, 5, 1.6f, 1.5f}, {5, 6, 1.6f, 1.5f}, {6, 18, 0.34f, 0.24f}, {18, 29, 0.24f, 0.0f},
             {44, 48, 0.22f, 0.22f}, {48, 63, 0.22f, 1.4f}},
        };
        const std::vector<Ramp_Row>& table = tables[order >= 15 && order <= 17 ? order - 14 : 0];
        for (const Ramp_Row& segment : table) {
            if (!(segment.start_row <= row && row < segment.end_row))
                continue;
            if (row != ramp_row && row == segment.start_row) {
                ramp_length = float((segment.end_row - segment.start_row) * 87.609 * 0.001);
                ramp_start = float(seconds);
            }
            ramp_row = row;
            return float(segment.from + ((seconds - ramp_start) / ramp_length) * (segment.to - segment.from));
        }
        return 0;
    }

    // What each vertex gets before the 16.16 fix, and how far a float
    // computation of it may stray: the hit is ill-conditioned for rays near
    // the axis, by |corner| / |r.xy|, and the wall's distance near the
    // spikes' tips, where |sin|^0.3 is steep.
    struct Expected {
        double u, v, light, conditioning, wall_conditioning, distance, shade, unclamped_light;
    };

    void cast() {
        const Vec f = forward;
        const float k = 1 / fov_scale;
        const Vec w = {std::sin(roll), std::cos(roll), 0};
        const Vec r = Cross(f, w);
        const Vec u = Cross(f, r);
        const Vec tl = k * f + r + u, tr = k * f - r + u, bl = k * f + r - u, br = k * f - r - u;
        const double shade = (1 / double(fade)) * brightness * flash;
        // Rays are interpolated between the corners: their errors scale with
        // the corners, not with the ray.
        double corner_size = 0;
        for (const Vec& corner : {tl, tr, bl, br})
            corner_size = std::max(corner_size, std::sqrt(double(corner.x) * corner.x + double(corner.y) * corner.y +
                                                          double(corner.z) * corner.z));
        vertices.clear();
        for (int j = 0; j < 24; ++j)
            for (int i = 0; i < 41; ++i) {
                double ray[3];
                const float* corners[4] = {&tl.x, &tr.x, &bl.x, &br.x};
                for (int c = 0; c < 3; ++c) {
                    const double left = corners[0][c] + (double(corners[2][c]) - corners[0][c]) * j / 24;
                    const double right = corners[1][c] + (double(corners[3][c]) - corners[1][c]) * j / 24;
                    ray[c] = left + (right - left) * i / 41;
                }
                const double e[3] = {eye.x, eye.y, eye.z};
                const double a = ray[0] * ray[0] + ray[1] * ray[1];
                const float b = float(2 * (ray[0] * e[0] + ray[1] * e[1]));
                const double kk = e[0] * e[0] + e[1] * e[1] - double(radius) * radius;
                const float s = float(std::sqrt(double(b) * b - 4 * a * kk));
                const double t1 = (s - b) / (2 * a);
                const double t2 = (-b - s) / (2 * a);
                const double h = t1 >= t2 ? t1 : t2;
                const double phi = std::atan2(ray[1], ray[0]) + 0.7853981625;
                const double m1 = 2 - std::pow(std::fabs(std::sin(2 * phi)), 0.3);
                const double m2 = 2 - std::pow(std::fabs(std::sin(1.5 * phi)), 0.6);
                const double m = m1 + (m2 - m1) * morph;
                const double steepness =
                    ((1 - morph) * 0.6 * std::pow(std::fabs(std::sin(2 * phi)), -0.7) * std::fabs(std::cos(2 * phi)) +
                     morph * 0.9 * std::pow(std::fabs(std::sin(1.5 * phi)), -0.4) * std::fabs(std::cos(1.5 * phi))) /
                    m;
                double hit[3];
                for (int c = 0; c < 3; ++c)
                    hit[c] = e[c] + h * (m * ray[c]);
                const double distance = std::sqrt((hit[0] - e[0]) * (hit[0] - e[0]) +
                                                  (hit[1] - e[1]) * (hit[1] - e[1]) + (hit[2] - e[2]) * (hit[2] - e[2]));
                const double unclamped = (320 - 2.4 * distance) * shade;
                const double light = !(unclamped >= 4) ? 4 : std::min(unclamped, 511.0);
                const double conditioning = corner_size / std::sqrt(a);
                vertices.push_back({hit[2] * 65535, std::atan2(hit[1], hit[0]) * 81.16902 * 65535, light * 65535,
                                    conditioning, conditioning + steepness, distance, shade, unclamped});
            }
    }

    // members
    Vec eye = {0, 0, 0};
    Vec forward = {0, 0, 1};
    float roll = 0, radius = 20, fov_scale = 1, time = 0, brightness = 1, angle = 0, morph = 0, fade = 1;
    int texture = 0;
    // statics
    bool started = false;
    float time_origin = 0;
    int prev = 0;
    float flash = 1, kick = 0, swing = 0, axis_fade = 1;
    int ramp_row = -1;
    float ramp_start = 0, ramp_length = 0;

    std::vector<Expected> vertices;
};

// The scene's vertices against the model's, with the float error a ray's
// conditioning allows; a non-number hit must give the defined values, and a
// clamped light the exact level.
void Expect_Vertices(const Tunnel_Model& model, const Grid_Vertex* got, const char* where) {
    const double eps = 1e-5;
    const double turn = 2 * M_PI * 81.16902 * 65535;
    for (size_t n = 0; n < model.vertices.size(); ++n) {
        const Tunnel_Model::Expected& e = model.vertices[n];
        if (std::isnan(e.u)) {
            ASSERT_TRUE(got[n].u == 0 && got[n].v == 0 && got[n].light == 4 * 65535) << where << " " << n;
            continue;
        }
        if (e.conditioning > 1000)
            continue;
        const double c = e.wall_conditioning;
        const double ez = double(model.eye.z) * 65535;
        ASSERT_NEAR(got[n].u, e.u, eps * (c * e.distance * 65535 + std::fabs(ez)) + 8) << where << " u " << n;
        const double dv = std::remainder(got[n].v - e.v, turn);
        ASSERT_LE(std::fabs(dv), eps * e.conditioning * 81.16902 * 65535 + 8) << where << " v " << n;
        const double light_error = eps * (2.4 * e.distance * e.shade * c + e.light / 65535) + 8 / 65535.0;
        if (e.unclamped_light > 511 + light_error)
            ASSERT_EQ(got[n].light, 511 * 65535) << where << " light " << n;
        else if (e.unclamped_light < 4 - light_error)
            ASSERT_EQ(got[n].light, 4 * 65535) << where << " light " << n;
        else
            ASSERT_NEAR(got[n].light, e.light, light_error * 65535) << where << " light " << n;
    }
}

}

TEST(Tunnel_Part, LightIsClampedAndFixedPointIsDefinedForEveryInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in, out;
    } lights[] = {{4.0f, 4.0f}, {511.0f, 511.0f}, {3.99f, 4.0f}, {511.5f, 511.0f},
                  {-7.0f, 4.0f}, {nan, 4.0f},     {inf, 511.0f}, {-inf, 4.0f}};
    for (const auto& c : lights)
        EXPECT_EQ(Tunnel_Light(c.in), c.out) << c.in;

    const struct {
        float in;
        int32_t out;
    } fixes[] = {
        {4.0f * 65535.0f, 262140}, {1.9f, 1}, {-1.9f, -1}, {3.0e9f, int32_t(3000000000u)}, {-3.0e9f, 1294967296},
        {-9223372036854775808.0f, 0}, {1.0e19f, 0}, {-1.0e19f, 0}, {nan, 0}, {inf, 0},
    };
    for (const auto& c : fixes)
        EXPECT_EQ(Fix(c.in), c.out) << c.in;
}

TEST(Tunnel_Part, BeatEventsKeepTheirUnevenGuards) {
    Scene_Rig rig;
    Tunnel_Part part(&rig.screen);
    rig.clock(1000);
    rig.play(10, 0);
    part.update();
    EXPECT_TRUE(All_Dark(part)) << "no kick before the first beat";

    const struct {
        int order, settle_row, row;
        bool fires, holds;
    } cases[] = {
        {11, 1, 47, false, false}, // below 48 only the row-mod-8 rule applies
        {11, 1, 43, true, true},   // "prev != 0" holds for the whole row
        {10, 1, 3, true, true},
        {10, 0, 3, false, true},   // ... but not on the update that follows row 0
        {11, 1, 51, true, false},  // the rows from 49 fire once
        {11, 1, 53, true, false},
        {11, 1, 55, true, false},
        {10, 1, 22, true, false},  // row 22 fires once
        {10, 1, 54, true, true},   // row 54 on every update
    };
    for (const auto& c : cases) {
        rig.play(c.order, c.settle_row);
        for (int i = 0; i < 60; ++i)
            part.update();
        ASSERT_TRUE(All_Dark(part)) << c.settle_row;
        rig.play(c.order, c.row);
        part.update();
        EXPECT_EQ(!All_Dark(part), c.fires) << c.order << " " << c.row;
        for (int i = 0; i < 60; ++i)
            part.update();
        EXPECT_EQ(!All_Dark(part), c.holds) << c.order << " " << c.row;
    }
}

TEST(Tunnel_Part, MorphHoldsOnTheRowsBeforeEverySixteenthAndTenth) {
    Scene_Rig rig;
    Tunnel_Part part(&rig.screen);
    std::set<int> held;
    for (int row = 0; row < 64; ++row) {
        rig.clock(20000 + 90 * row);
        rig.play(14, row);
        bool every_update = true;
        for (int i = 0; i < 3; ++i) {
            part.update();
            every_update = every_update && part.morph() == 0.85f;
        }
        if (every_update)
            held.insert(row);
    }
    EXPECT_EQ(held, (std::set<int>{9, 15, 25, 31, 41, 47, 57, 63}));
}

TEST(Ramp_Value, FollowsTheSegmentOfTheRowAhead) {
    Scene_Rig rig;
    rig.clock(5000);
    rig.at(16, 4);
    EXPECT_EQ(Ramp_Value(), 2.0f) << "inside a segment that never started: its start value";

    const double row_seconds = 0.087609;
    rig.clock(10000);
    rig.at(15, 2);
    EXPECT_FLOAT_EQ(Ramp_Value(), 1.5f);
    rig.clock(10044);
    EXPECT_NEAR(Ramp_Value(), 1.5 - 0.75 * (0.044 / row_seconds), 1e-4);
    rig.clock(10300);
    EXPECT_NEAR(Ramp_Value(), 1.5 - 0.75 * (0.300 / row_seconds), 1e-4) << "not clamped at its end value";

    rig.at(15, 35);
    EXPECT_EQ(Ramp_Value(), 0.0f);
    rig.at(17, 63);
    EXPECT_EQ(Ramp_Value(), 0.0f);
    // Back on the start row: the rows outside did not count as seen, so the
    // segment goes on from its old start.
    rig.clock(10500);
    rig.at(15, 2);
    EXPECT_NEAR(Ramp_Value(), 1.5 - 0.75 * (0.500 / row_seconds), 1e-4);

    rig.at(15, 6);
    rig.clock(11000);
    EXPECT_FLOAT_EQ(Ramp_Value(), 0.34f) << "a new segment restarts at its start row";
}

// Every row of the four tables, each row seen twice 30 ms apart, against the
// model's tables: a segment's rows and values, and the rows outside every
// segment, which give 0 and leave the running segment as it was.
TEST(Ramp_Value, EveryRowOfEveryTable) {
    Scene_Rig rig;
    Tunnel_Model model;
    uint32_t ms = 1000;
    for (int order : {14, 15, 16, 17})
        for (int row = 0; row < 64; ++row)
            for (int visit = 0; visit < 2; ++visit, ms += 30) {
                rig.clock(ms);
                rig.at(order, row);
                const float expected = model.ramp(double(ms) * 0.001, order, row);
                ASSERT_NEAR(Ramp_Value(), expected, 1e-4) << order << ":" << row << " visit " << visit;
            }
}

TEST(Tunnel_Part, ClosingPictureIsRevealedOnlyOnceTheFadeHasBegun) {
    Scene_Rig rig;
    Tunnel_Part part(&rig.screen);
    Holder<Texture> picture = Load_Jpeg("texture/mafia_368.jpg");
    const int width = picture->width();
    const int height = picture->height();
    ASSERT_LE(width, 640);
    ASSERT_LE(56 + height, 480);

    // What the grid alone draws with the vertices the last update wrote.
    auto grid_only = [&] {
        part.grid()->render();
        return Frame(rig.screen);
    };

    rig.clock(30000);
    rig.play(17, 10);
    part.update();
    part.render();
    std::vector<uint32_t> drawn = Frame(rig.screen);
    EXPECT_EQ(part.fade(), 1.0f);
    EXPECT_EQ(drawn, grid_only());

    rig.play(18, 10);
    part.update();
    part.render();
    EXPECT_GT(part.fade(), 1.0f);
    drawn = Frame(rig.screen);
    EXPECT_EQ(drawn, grid_only()) << "a band of no rows";

    // Growing by 1.01 an update, the fade takes about 300 updates to show
    // every row; one that grows slower or not at all fails here, not by
    // running on.
    int frames = 1;
    while (int((part.fade() - 1.0f) * 0.06f * 368.0) <= 255 + height / 2) {
        ASSERT_LT(frames, 1000) << "fade " << part.fade();
        rig.clock(30000 + 17 * frames++);
        part.update();
    }
    part.render();
    drawn = Frame(rig.screen);
    const std::vector<uint32_t> under = grid_only();
    const uint8_t* bytes = picture->pixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* q = bytes + 4 * (y * width + x);
            const uint32_t pixel = q[0] | q[1] << 8 | q[2] << 16 | uint32_t(q[3]) << 24;
            const int i = (y + 56) * 640 + x;
            ASSERT_EQ(drawn[i], Add_Saturate(under[i], pixel)) << x << " " << y;
        }
}

namespace {

struct Tunnel_Step {
    int order, row, updates;
};

// Plays the steps 23 ms apart from the clock's reading at 1 s, checking every
// update's vertices against the model's cast and the grid's picture against
// the one the model chose. Returns how many vertices had their light clamped
// at the top.
int Expect_Steps(const std::vector<Tunnel_Step>& steps) {
    Scene_Rig rig;
    Tunnel_Part part(&rig.screen);
    Tunnel_Model model;
    Holder<Texture> textures[3] = {Load_Jpeg("texture/teksture_krazy.jpg"), Load_Jpeg("texture/teksture.jpg"),
                                   Load_Jpeg("texture/trash_punanen.jpg")};
    uint32_t ms = 1000;
    int clamped_high = 0;
    for (const auto& step : steps)
        for (int n = 0; n < step.updates; ++n) {
            ms += 23;
            rig.clock(ms);
            rig.play(step.order, step.row);
            part.update();
            model.update(ms, step.order, step.row);
            const std::string where = std::to_string(step.order) + ":" + std::to_string(step.row) + " #" +
                                      std::to_string(n);
            Expect_Vertices(model, part.grid()->vertices(), where.c_str());
            if (::testing::Test::HasFatalFailure())
                return clamped_high;
            for (int i = 0; i < 41 * 24; ++i)
                clamped_high += part.grid()->vertices()[i].light == 511 * 65535;

            part.grid()->render();
            const std::vector<uint32_t> shown = Frame(rig.screen);
            Holder<Grid> grid = Create_Grid(&rig.screen, textures[model.texture].get(), 41, 24);
            std::copy(part.grid()->vertices(), part.grid()->vertices() + 41 * 24, grid->vertices());
            grid->render();
            const bool same = shown == Frame(rig.screen);
            EXPECT_TRUE(same) << where << ": not picture " << model.texture;
            if (!same)
                return clamped_high;
        }
    return clamped_high;
}

}

// Orders 10 to 21 frame by frame: the beat events of every order, the
// decays, the camera's phases, the turn by the ramps and the fade, each
// vertex against the model's ray cast, and the grid's picture.
TEST(Tunnel_Part, VerticesFollowAPlainCastOfTheScenesRules) {
    const int clamped_high = Expect_Steps({
        {10, 2, 1},  {10, 3, 3},  {10, 4, 2},  {10, 11, 2}, {10, 22, 2}, {10, 27, 1}, {11, 3, 1},  {11, 47, 1},
        {11, 49, 2}, {11, 51, 2}, {11, 53, 2}, {11, 54, 1}, {11, 55, 2}, {11, 57, 2}, {12, 3, 2},  {12, 22, 2},
        {12, 26, 1}, {12, 27, 2}, {12, 30, 1}, {12, 35, 1}, {13, 3, 2},  {13, 47, 1}, {13, 49, 1}, {13, 51, 1},
        {13, 53, 1}, {13, 55, 1}, {13, 57, 1}, {13, 63, 2}, {14, 0, 3},  {14, 9, 2},  {14, 10, 1}, {14, 17, 2},
        {14, 45, 2}, {14, 63, 2}, {15, 0, 2},  {15, 2, 3},  {15, 7, 2},  {15, 50, 2}, {16, 0, 2},  {16, 4, 2},
        {16, 20, 2}, {17, 3, 3},  {17, 31, 1}, {17, 63, 3}, {18, 5, 3},  {19, 44, 3}, {20, 49, 3}, {21, 62, 2},
    });
    EXPECT_GT(clamped_high, 0);
}

// The second picture and the dimming belong to order 12's rows below 27: a
// tunnel that enters order 12 at row 27 keeps its first picture at full
// light through that row's beat, and row 26 brings both after all.
TEST(Tunnel_Part, Order12PictureAndDimmingComeBelowRow27Only) {
    Expect_Steps({{11, 60, 1}, {12, 27, 2}, {12, 26, 2}, {12, 27, 1}, {12, 35, 1}});
}

// 511 * 65535 = 33488385 needs 25 bits: a float product would store 33488384.
TEST(Tunnel_Part, AClampedLightStoresTheTopLevelExactly) {
    Scene_Rig rig;
    Tunnel_Part part(&rig.screen);
    rig.clock(1000);
    rig.play(10, 2);
    part.update();
    rig.play(10, 3);
    part.update();
    const Grid_Vertex* vertex = part.grid()->vertices();
    int top = 0;
    for (int i = 0; i < 41 * 24; ++i) {
        ASSERT_LE(vertex[i].light, 33488385) << i;
        top += vertex[i].light == 33488385;
    }
    EXPECT_GT(top, 0) << "flash 2 takes the nearest walls past 511";
}

// While the band widens, a picture row is drawn when its noise byte plus its
// distance from the band's centre (around a circle of the picture's rows)
// stays below d * 368; rows within one of the limit are left unjudged.
TEST(Tunnel_Part, RevealBandFollowsItsNoise) {
    Scene_Rig rig;
    Tunnel_Part part(&rig.screen);
    Holder<Texture> picture = Load_Jpeg("texture/mafia_368.jpg");
    const int width = picture->width();
    const int height = picture->height();
    const uint8_t* bytes = picture->pixels();
    uint32_t noise = 0;
    float fade = 1.0f;
    int frames_judged = 0;
    for (int frame = 0; frame < 300; ++frame) {
        const uint32_t ms = 40000 + 17 * frame;
        rig.clock(ms);
        rig.play(18, frame % 64);
        part.update();
        part.render();
        fade *= 1.01f;
        // Every frame draws from the noise; every sixth is judged.
        if (frame % 6 != 0) {
            for (int y = 0; y < height; ++y)
                noise = Rotate_Right(noise + 157, 13) ^ 157;
            continue;
        }
        const std::vector<uint32_t> shown = Frame(rig.screen);
        part.grid()->render();
        const std::vector<uint32_t> under = Frame(rig.screen);

        const float d = (fade - 1.0f) * 0.06f;
        const double centre = std::fmod(double(ms) * 0.001 * (1 / (d + 1.0)) * 413.74234, 368.0);
        const int reach = int(d * 368.0);
        int drawn_rows = 0, kept_rows = 0;
        for (int y = 0; y < height; ++y) {
            noise = Rotate_Right(noise + 157, 13) ^ 157;
            double distance = std::fabs(centre - y);
            if (height / 2 <= distance)
                distance = height - distance;
            const int key = int(noise & 255) + int(distance);
            bool drawn = true, kept = true;
            for (int x = 0; x < width; ++x) {
                const uint8_t* q = bytes + 4 * (y * width + x);
                const uint32_t pixel = q[0] | q[1] << 8 | q[2] << 16 | uint32_t(q[3]) << 24;
                const int i = (y + 56) * 640 + x;
                drawn = drawn && shown[i] == Add_Saturate(under[i], pixel);
                kept = kept && shown[i] == under[i];
            }
            ASSERT_NE(drawn, kept) << "frame " << frame << " row " << y;
            if (std::abs(key - reach) > 1) {
                ASSERT_EQ(drawn, key < reach) << "frame " << frame << " row " << y;
                drawn_rows += drawn;
                kept_rows += kept;
            }
        }
        frames_judged += drawn_rows > 0 && kept_rows > 0;
    }
    EXPECT_GT(frames_judged, 35);
}

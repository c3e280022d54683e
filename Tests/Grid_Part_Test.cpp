#include "Colour.h"
#include "Grid_Part.h"
#include "Lookup_Table.h"
#include "Scene_Fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

int Light_Level(Grid_Part& part) { return part.grid()->vertices()[0].light >> 16; }

// The scene's pictures from the show's data, with overlays of one size and
// grey level of the test's choosing.
void Write_Pictures(int overlay_width, int overlay_height) {
    std::filesystem::create_directories("texture");
    for (const char* name : {"joomu.jpg", "trash_sininen_1.jpg", "trash_total_vihree.jpg"})
        std::filesystem::copy_file(std::filesystem::path(ZIZO_TEST_DATA) / "texture" / name,
                                   std::filesystem::path("texture") / name);
    for (int i = 1; i <= 4; ++i)
        Write_Flat_Tga("texture/MO_" + std::to_string(i) + ".tga", overlay_width, overlay_height, 0x80);
}

void Fill(Screen& screen, uint32_t pixel) {
    std::fill(screen.pixels(), screen.pixels() + screen.width() * screen.height(), pixel);
}

// Indices of the pixels that differ from a value.
std::vector<int> Pixels_Other_Than(Screen& screen, uint32_t pixel, int from_row, int to_row) {
    std::vector<int> found;
    for (int i = from_row * screen.width(); i < to_row * screen.width(); ++i)
        if (screen.pixels()[i] != pixel)
            found.push_back(i);
    return found;
}

std::vector<uint32_t> Frame(Screen& screen) {
    return std::vector<uint32_t>(screen.pixels(), screen.pixels() + screen.width() * screen.height());
}

// The program's generator, replayed from its first draw: every test runs in a
// process of its own, so a test that counts every draw the scene makes knows
// each number it got.
struct Replayed_Rand {
    int operator()() {
        state = state * 214013u + 2531011u;
        return int(state >> 16 & 0x7FFF);
    }
    uint32_t state = 1;
};

// The frequencies of the five swirl centres, as the first update draws them:
// six numbers each, of which only the fourth and fifth are kept.
struct Vortex_Frequencies {
    float fx, fy;
};

std::array<Vortex_Frequencies, 5> Draw_Vortices(Replayed_Rand& rand) {
    std::array<Vortex_Frequencies, 5> vortices;
    for (Vortex_Frequencies& vortex : vortices) {
        rand();
        rand();
        rand();
        vortex.fx = float(rand()) / 32767.0f;
        vortex.fy = float(rand()) / 32767.0f;
        rand();
    }
    return vortices;
}

// The warp at the update's clock t and zoom: u and v of every vertex, before
// the fix, in double precision from the centres' 32-bit positions.
std::vector<std::array<double, 2>> Warp_Field(float t, const std::array<Vortex_Frequencies, 5>& vortices,
                                              float zoom) {
    std::array<double, 5> cx, cy;
    for (int n = 0; n < 5; ++n) {
        cx[n] = 20.0f + 20.0f * std::sin(t * vortices[n].fx);
        cy[n] = 15.0f + 15.0f * std::sin(t * vortices[n].fy);
    }
    const double ct = std::cos(double(t));
    const double st = std::sin(double(t));
    std::vector<std::array<double, 2>> field;
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 41; ++j) {
            double su = 0, sv = 0, sa = 0;
            for (int n = 0; n < 5; ++n) {
                const double dx = j - cx[n] + 0.01;
                const double dy = i - cy[n] + 0.01;
                const double rx = ct * dx - st * dy;
                const double ry = st * dx + ct * dy;
                double w = std::pow(rx * rx + ry * ry, 0.75);
                if (w != 0)
                    w = 10 / w;
                su += w * rx;
                sv += w * ry;
                sa += std::atan2(dx, dy);
            }
            const double m = (std::sin(4 * sa) * 0.15 + 1) * zoom * 16;
            field.push_back({m * su * 65535, m * sv * 65535});
        }
    return field;
}

// A grey overlay whose every byte tells where it was read: a row offset that
// is wrong by one shows.
void Write_Pattern_Tga(const std::string& file, int width, int height, int seed) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 3;
    bytes[12] = uint8_t(width);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = 8;
    bytes[17] = 0x20;
    for (long i = 0; i < long(width) * height; ++i)
        bytes.push_back(uint8_t((i * (2 * seed + 1) + 40 * seed) % 251));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// Where two frames first differ, or -1.
long First_Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return parted.first == a.end() ? -1 : long(parted.first - a.begin());
}

uint32_t Rotate_Right(uint32_t value, int bits) { return value >> bits | value << (32 - bits); }

// What render() adds over the grid, replayed: the overlay's jitter from the
// scene's own noise, the inversion and the fade bars from the shared
// generator.
struct Render_Reference {
    uint32_t next_noise() { return noise = Rotate_Right(noise + 157, 11) ^ 157; }

    void add_overlay(std::vector<uint32_t>& frame, Texture& overlay) {
        float scale = float(next_noise() & 1023) * 0.007874016f;
        if (scale < 3.0f)
            scale *= 0.125f;
        if (float(next_noise() & 1023) * 0.0009775171f < 0.12409872f) {
            row_jump = int(next_noise() & 255) * 2 - 254;
            ++jumps;
        }
        const int w = overlay.width();
        size_t target = 70 * 640;
        for (int y = 10; y < overlay.height() - 10; ++y) {
            const int n = int(next_noise() & 511);
            row_wobble += (float(n - 255) * scale - row_wobble) * 0.02f;
            const long offset = long(float(w * y + row_jump) + row_wobble);
            for (int x = 0; x < w; ++x, ++target)
                frame[target] = Add_Saturate(frame[target], overlay.pixels()[offset + x] * 0x010101u);
        }
    }

    void invert(std::vector<uint32_t>& frame, int order) {
        if (order >= 26 && rand() % 10 == 0) {
            for (size_t i = 56 * 640; i < 424 * 640; ++i)
                frame[i] = 0u - frame[i];
            ++inversions;
        }
    }

    void add_fade_bars(std::vector<uint32_t>& frame, int order, double seconds) {
        if (order < 28)
            return;
        if (!fade_started) {
            fade_started = true;
            fade_start = float(seconds);
        }
        const int k = int((seconds - fade_start) * 3.0);
        for (int bar = 0; bar < k + 1; ++bar) {
            const int step = rand() % 5 - 2;
            const int length = rand() % 368;
            const int x = rand() % 640;
            for (int row = 0; row < 368; ++row) {
                const long start = (56 + row) * 640L + x + (row < length ? 0 : (row - length) * step);
                for (long i = start; i < start + k + 1 && i < long(frame.size()); ++i)
                    frame[i] = uint32_t(int32_t(frame[i]) >> 1) & 0xFF7F7F7Fu;
            }
        }
    }

    Replayed_Rand rand;
    uint32_t noise = 0;
    int row_jump = 0;
    float row_wobble = 0;
    bool fade_started = false;
    float fade_start = 0;
    int jumps = 0;
    int inversions = 0;
};

}

TEST(Grid_Part, FlashFiresOncePerRowFromTheFirstFrameAndRelaxes) {
    Scene_Rig rig;
    Grid_Part part(&rig.screen);
    rig.clock(1000);
    rig.at(22, 3);
    std::vector<int> levels;
    for (int i = 0; i < 5; ++i) {
        part.update();
        levels.push_back(Light_Level(part));
    }
    EXPECT_EQ(levels, (std::vector<int>{764, 560, 438, 365, 321}));
    rig.at(22, 11);
    part.update();
    EXPECT_EQ(Light_Level(part), 764);
}

TEST(Grid_Part, EveryNewRowFromSixtyFlashesInOrder23) {
    Scene_Rig rig;
    Grid_Part part(&rig.screen);
    std::set<int> flashed;
    for (int row = 54; row < 64; ++row) {
        rig.at(23, row);
        part.update();
        if (Light_Level(part) == 764)
            flashed.insert(row);
        part.update();
        EXPECT_NE(Light_Level(part), 764) << row;
    }
    EXPECT_EQ(flashed, (std::set<int>{59, 60, 61, 62, 63}));
}

TEST(Grid_Part, Order30ClearsEvenOnARowAlreadySeen) {
    Scene_Rig rig;
    Grid_Part part(&rig.screen);
    rig.at(29, 5);
    part.update();
    part.render();
    Fill(rig.screen, 0x12345678);
    rig.at(30, 5);
    part.update();
    part.render();
    EXPECT_TRUE(Pixels_Other_Than(rig.screen, 0, 0, 480).empty());
}

TEST(Grid_Part, FirstTextureSwitchShowsTheBluePicture) {
    Scene_Rig rig;
    Grid_Part part(&rig.screen);
    rig.at(26, 3);
    part.update();
    part.render();

    // The warp starts at nothing, so every pixel shows the centre texel, at
    // the flash's level 764 & 511.
    auto centre = [](const char* file) {
        Holder<Texture> texture = Load_Jpeg(file);
        const int column = texture->height() / 2 & (texture->width() - 1);
        const int row = texture->width() / 2 & (texture->height() - 1);
        const uint8_t* texel = texture->pixels() + 4 * (column + row * texture->width());
        const uint8_t* shade = s_shade_table->m_data + 252 * 256;
        return 0xFF000000u | shade[texel[2]] << 16 | shade[texel[1]] << 8 | shade[texel[0]];
    };
    const uint32_t blue = centre("texture/trash_sininen_1.jpg");
    ASSERT_NE(blue, centre("texture/joomu.jpg"));
    // From order 26 a frame may come out inverted.
    const uint32_t shown = rig.pixel(0, 56);
    EXPECT_TRUE(shown == blue || shown == 0u - blue) << std::hex << shown;
    EXPECT_TRUE(Pixels_Other_Than(rig.screen, shown, 56, 424).empty());
}

TEST(Grid_Part, OverlayDrawsOnlyTheRowsInsideItsMargins) {
    Scene_Rig rig;
    const struct {
        int height, row;
        size_t grey_pixels;
    } cases[] = {{20, 1, 0}, {22, 2, 2 * 640}};
    for (const auto& c : cases) {
        Picture_Dir dir;
        Write_Pictures(640, c.height);
        Grid_Part part(&rig.screen);
        rig.at(24, c.row);
        part.update();
        part.render();
        // The grid is black on its first frame; the overlay's rows start at
        // frame row 70.
        const std::vector<int> grey = Pixels_Other_Than(rig.screen, 0xFF000000, 56, 424);
        EXPECT_EQ(grey.size(), c.grey_pixels) << c.height;
        for (int i : grey)
            ASSERT_EQ(rig.screen.pixels()[i], 0xFF808080) << i;
        if (!grey.empty()) {
            EXPECT_EQ(grey.front(), 70 * 640);
            EXPECT_EQ(grey.back(), 72 * 640 - 1);
        }
    }
}

TEST(Grid_Part, OverlaysOfAnySizeStayInsideTheirPixelsAndTheFrame) {
    Scene_Rig rig;
    const struct {
        int width, height;
    } cases[] = {{8, 400}, {4, 40}, {640, 480}, {1024, 600}};
    for (const auto& c : cases) {
        Picture_Dir dir;
        Write_Pictures(c.width, c.height);
        Grid_Part part(&rig.screen);
        for (int frame = 0; frame < 40; ++frame) {
            Fill(rig.screen, 0);
            rig.clock(1000 + 17 * frame);
            rig.at(24, frame);
            part.update();
            part.render();
            ASSERT_TRUE(Pixels_Other_Than(rig.screen, 0, 0, 56).empty()) << c.width << "x" << c.height;
        }
        if (c.height > 400) {
            EXPECT_EQ(rig.pixel(639, 479), 0xFF808080) << "drawn up to the frame's end";
        }
    }
}

// The warp's five vortices turn with the clock; zooms drop the field to a
// thousandth on their rows, flashes raise the light to 3, and both relax
// towards 1 by 0.06 and 0.4 of the way per frame.
TEST(Grid_Part, WarpFieldTurnsWithTheClockAndZoomsOutOnItsRows) {
    Scene_Rig rig;
    Grid_Part part(&rig.screen);
    Replayed_Rand rand;
    const std::array<Vortex_Frequencies, 5> vortices = Draw_Vortices(rand);
    const struct {
        uint32_t ms;
        int order, row;
    } frames[] = {
        {1000, 22, 35}, {1000, 22, 36}, {1130, 22, 36}, {1250, 22, 37}, {1400, 22, 44}, {1520, 22, 45},
        {1610, 22, 54}, {1790, 22, 55}, {1850, 23, 36}, {1990, 23, 43}, {2070, 23, 44}, {2160, 23, 45},
        {2230, 23, 54}, {2310, 24, 36}, {2480, 22, 45}, {2520, 22, 46}, {2650, 23, 60}, {2700, 23, 60},
    };
    // Both start where the implementation left them: known from their first event.
    float flash = NAN;
    float zoom = NAN;
    int last_row = -1;
    int zooms_checked = 0;
    for (const auto& f : frames) {
        rig.clock(f.ms);
        rig.at(f.order, f.row);
        part.update();
        const bool new_row = f.row != last_row;
        last_row = f.row;
        if (new_row && (f.row % 8 == 3 || (f.order == 23 && f.row >= 60)))
            flash = 3.0f;
        const bool zoom_row = (f.order == 22 && (f.row == 36 || f.row == 45 || f.row == 54)) ||
                              (f.order == 23 && (f.row == 36 || f.row == 44));
        if (new_row && zoom_row)
            zoom = 0.001f;

        const Grid_Vertex* vertex = part.grid()->vertices();
        if (!std::isnan(zoom)) {
            const float t = float(double(f.ms) * 0.001 * 10.0);
            const std::vector<std::array<double, 2>> field = Warp_Field(t, vortices, zoom);
            for (size_t n = 0; n < field.size(); ++n)
                for (int c = 0; c < 2; ++c) {
                    const double expected = field[n][c];
                    const double got = c == 0 ? vertex[n].u : vertex[n].v;
                    // The scene works in floats: within 2 parts in a million,
                    // or 2/65536 of a texel.
                    ASSERT_NEAR(got, expected, 2e-6 * std::fabs(expected) + 2)
                        << f.ms << " " << f.order << ":" << f.row << " vertex " << n << (c ? " v" : " u");
                }
            ++zooms_checked;
        }
        for (int n = 0; n < 41 * 24 && !std::isnan(flash); ++n) {
            ASSERT_EQ(vertex[n].light, int32_t(double(flash) * 255.0 * 65535.0)) << f.order << ":" << f.row;
        }
        flash += (1.0f - flash) * 0.4f;
        zoom += (1.0f - zoom) * 0.06f;
    }
    EXPECT_EQ(zooms_checked, 17);
}

// A new row is one that differs from the last frame's row, whatever the
// order: row 3 of order 26 right after row 3 of order 25 switches nothing.
TEST(Grid_Part, TexturesAlternateOnTheBeatRowsFromOrder26) {
    Scene_Rig rig;
    Grid_Part part(&rig.screen);
    Holder<Texture> textures[3] = {Load_Jpeg("texture/joomu.jpg"), Load_Jpeg("texture/trash_sininen_1.jpg"),
                                   Load_Jpeg("texture/trash_total_vihree.jpg")};
    const struct {
        int order, row, texture;
    } frames[] = {
        {25, 3, 0}, {26, 3, 0}, {26, 4, 0}, {26, 11, 1}, {26, 11, 1}, {27, 19, 2},
        {27, 20, 2}, {29, 27, 1}, {28, 12, 1}, {28, 35, 2}, {22, 43, 2}, {30, 51, 1},
    };
    int n = 0;
    for (const auto& f : frames) {
        rig.clock(1000 + 40 * n++);
        rig.at(f.order, f.row);
        part.update();
        part.grid()->render();
        const std::vector<uint32_t> shown = Frame(rig.screen);
        // The same mesh through a grid of the test's own, with each picture.
        std::vector<uint32_t> with[3];
        for (int i = 0; i < 3; ++i) {
            Holder<Grid> grid = Create_Grid(&rig.screen, textures[i].get(), 41, 24);
            std::copy(part.grid()->vertices(), part.grid()->vertices() + 41 * 24, grid->vertices());
            grid->render();
            with[i] = Frame(rig.screen);
        }
        EXPECT_EQ(First_Difference(shown, with[f.texture]), -1) << f.order << ":" << f.row;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(i == f.texture || First_Difference(with[i], with[f.texture]) != -1) << "alike: " << i;
        }
    }
}

// Four overlays each read back as where their bytes came from; the scene's
// noise sets each frame's wobble scale and jump, and each row's wobble.
TEST(Grid_Part, OverlayRowsJitterWithTheScenesNoise) {
    Scene_Rig rig;
    Picture_Dir dir;
    Write_Pictures(640, 300);
    for (int i = 0; i < 4; ++i)
        Write_Pattern_Tga("texture/MO_" + std::to_string(i + 1) + ".tga", 640, 300, i);
    Grid_Part part(&rig.screen);
    Holder<Texture> overlays[4] = {Load_Tga("texture/MO_1.tga"), Load_Tga("texture/MO_2.tga"),
                                   Load_Tga("texture/MO_3.tga"), Load_Tga("texture/MO_4.tga")};
    Render_Reference reference;
    Draw_Vortices(reference.rand);
    Texture* overlay = nullptr;
    std::set<Texture*> chosen;
    int last_row = -1;
    for (int frame = 0; frame < 60; ++frame) {
        // Orders 24 and 25 choose the overlay on every new row; it stays after.
        const int order = frame < 16 ? 24 : frame < 28 ? 25 : 26;
        const int row = frame / 2 % 64;
        rig.clock(1000 + 37 * frame);
        rig.at(order, row);
        Fill(rig.screen, 0xFF204060);
        part.update();
        part.render();
        const std::vector<uint32_t> shown = Frame(rig.screen);

        Fill(rig.screen, 0xFF204060);
        part.grid()->render();
        std::vector<uint32_t> expected = Frame(rig.screen);
        if ((order == 24 || order == 25) && row != last_row)
            chosen.insert(overlay = overlays[reference.rand() % 4].get());
        last_row = row;
        reference.add_overlay(expected, *overlay);
        reference.invert(expected, order);
        ASSERT_EQ(First_Difference(shown, expected), -1) << "frame " << frame;
    }
    EXPECT_GT(reference.jumps, 0);
    EXPECT_GT(reference.inversions, 0);
    EXPECT_GT(chosen.size(), 2u);
}

// Bars start inside the band, slanting at most 2 pixels a row, and their
// runs carry on past a row's end: below the band too, up to the frame's end.
TEST(Grid_Part, FadeBarRunsCarryOnBelowTheBandUpToTheFrame) {
    Scene_Rig rig;
    Grid_Part part(&rig.screen);
    Render_Reference reference;
    Draw_Vortices(reference.rand);
    // From the first frame at order 28: k = 0, 1, 2; none before the start
    // (k = -3); then a hundred seconds on, 301 bars each 301 pixels wide.
    const struct {
        uint32_t ms;
        int order, row;
    } frames[] = {
        {900, 27, 60}, {1000, 28, 1}, {1500, 28, 2}, {1900, 28, 3}, {0, 28, 4}, {1200, 29, 5}, {101000, 28, 6},
    };
    std::vector<uint32_t> shown;
    for (const auto& f : frames) {
        rig.clock(f.ms);
        rig.at(f.order, f.row);
        Fill(rig.screen, 0xFFFFFFFF);
        part.update();
        part.render();
        shown = Frame(rig.screen);

        Fill(rig.screen, 0xFFFFFFFF);
        part.grid()->render();
        std::vector<uint32_t> expected = Frame(rig.screen);
        reference.invert(expected, f.order);
        reference.add_fade_bars(expected, f.order, double(f.ms) * 0.001);
        ASSERT_EQ(First_Difference(shown, expected), -1) << f.ms;
    }
    const auto white = [&](int from_row, int to_row) {
        return std::all_of(&shown[from_row * 640], &shown[to_row * 640], [](uint32_t p) { return p == 0xFFFFFFFF; });
    };
    EXPECT_TRUE(white(0, 56));
    EXPECT_FALSE(white(424, 480)) << "runs cut at the band's end";
    const int last_start = 423 * 640 + 639 + 367 * 2;
    EXPECT_TRUE(std::all_of(&shown[last_start + 301], &shown[480 * 640], [](uint32_t p) { return p == 0xFFFFFFFF; }));
}

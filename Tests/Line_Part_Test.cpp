#include "Colour.h"
#include "Line_Part.h"
#include "Scene_Fixture.h"
#include "Throw_Assertion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Type 1 with two segments at phase 0: both segments lie on row 240 across
// the screen at full weight, so the blue of (320, 240) is twice the line
// drawer's full-weight share of the line colour's blue.
const Scene_Params Flat_Line{1, 2, 0xff000064};

// The flat line's colour at (320, 240) for a line colour and flash: each
// channel twice the full-weight share, red and green without their lowest
// bit, which every add clears.
uint32_t Flat_Line_Rgb(uint32_t colour, float flash) {
    uint32_t rgb = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int share = 255 * std::min(int(float(colour >> shift & 0xFF) * flash), 255) / 256;
        rgb |= uint32_t(2 * (shift == 0 ? share : share & 0xFE)) << shift;
    }
    return rgb;
}

int Line_Blue(float flash) { return int(Flat_Line_Rgb(0x64, flash)); }

uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

bool Frame_Is_Black(Scene_Rig& rig) {
    for (int i = 0; i < 640 * 480; ++i)
        if (Rgb(rig.screen.pixels()[i]))
            return false;
    return true;
}

using Line_Scene = Wire_Scene_Test<Create_Line_Part, Write_Texts>;

}

// The figure is left still (update() once, at clock 0) so that only the
// brightness of the lines changes from frame to frame.
TEST_F(Line_Scene, BeatFlashFiresOncePerBeatRowAndDecays) {
    start(Flat_Line);
    rig.clock(0);
    rig.at(0, 1);
    scene->update();
    const struct {
        int order, row;
        bool flash;
    } frames[] = {
        {0, 1, false}, {0, 2, false}, {0, 4, true},  {0, 4, false}, {0, 4, false}, {0, 5, false},
        {0, 6, false}, {0, 8, true},  {0, 9, false}, {1, 0, true},  {1, 1, false}, {1, 2, true},
        {1, 2, false}, {1, 3, false}, {1, 4, true},  {1, 6, true},  {3, 7, false}, {3, 8, true},
    };
    float flash = 0.0f;
    for (const auto& f : frames) {
        flash = f.flash ? 1.2f : flash;
        rig.at(f.order, f.row);
        scene->render();
        EXPECT_EQ(int(rig.pixel(320, 240) & 0xFF), Line_Blue(flash)) << f.order << ":" << f.row;
        flash *= 0.56f;
    }
}

TEST_F(Line_Scene, OrderTwoRowsThreeToElevenHideTheLinesAndTurnThemBlue) {
    start({1, 2, 0xff121f16});
    rig.clock(0);
    rig.at(2, 2);
    scene->update();
    auto green_leads = [&] {
        const uint32_t p = rig.pixel(320, 240);
        return ((p >> 8) & 0xFF) > (p & 0xFF);
    };
    scene->render();
    EXPECT_TRUE(green_leads());
    EXPECT_EQ(Rgb(rig.pixel(320, 240)), Flat_Line_Rgb(0x121f16, 1.2f));
    for (int row = 3; row <= 11; ++row) {
        rig.at(2, row);
        scene->render();
        EXPECT_TRUE(Frame_Is_Black(rig)) << row;
    }
    for (const auto& [order, row] : {std::pair{2, 12}, std::pair{3, 0}, std::pair{3, 4}}) {
        rig.at(order, row);
        scene->render();
        EXPECT_FALSE(Frame_Is_Black(rig)) << order << ":" << row;
        EXPECT_FALSE(green_leads()) << order << ":" << row;
        EXPECT_EQ(Rgb(rig.pixel(320, 240)), Flat_Line_Rgb(0x122340, 1.2f)) << order << ":" << row;
    }
    // Rows 3 and 11 hide lines that a beat just before them left lit.
    for (int row : {11, 3}) {
        rig.at(3, 6);
        scene->render();
        ASSERT_FALSE(Frame_Is_Black(rig));
        rig.at(2, row);
        scene->render();
        EXPECT_TRUE(Frame_Is_Black(rig)) << row;
    }
}

// No segments, so row 0 shows only the text (the bands never reach it).
TEST_F(Line_Scene, TextsFollowTheTableAndSkipPicturesThatDoNotFit) {
    Write_Flat_Tga("tekstit/a4.tga", 320, 240, 99);
    start({0, 0, 0xff121f16});
    const struct {
        int order, row;
        int text; // 1-based index into a1..a8, b1..b8, c1..c10; 0 for none shown
    } frames[] = {
        {3, 63, 0},  {4, 0, 1},   {4, 1, 1},   {4, 10, 2}, {4, 16, 3}, {4, 26, 0}, {4, 33, 0},
        {4, 42, 6},  {4, 48, 7},  {4, 60, 7},  {5, 0, 9},  {5, 11, 9}, {5, 26, 12}, {6, 58, 24},
        {7, 0, 25},  {7, 10, 26}, {7, 16, 26}, {7, 57, 26}, {7, 58, 0}, {8, 0, 0},  {8, 10, 0},
    };
    rig.clock(0);
    for (const auto& f : frames) {
        rig.at(f.order, f.row);
        scene->update();
        scene->render();
        EXPECT_EQ(rig.pixel(5, 0) & 0xFF, uint32_t(9 * f.text)) << f.order << ":" << f.row;
    }
}

// Every row of orders 3 to 8 in turn, against the table: a text stays until
// a row of the table replaces it, and after order 7's row 58 none shows.
TEST_F(Line_Scene, EveryRowOfTheTextTable) {
    start({0, 0, 0xff121f16});
    const int rows[8] = {0, 10, 16, 26, 32, 42, 48, 58};
    const int texts[4][8] = {
        {1, 2, 3, 4, 5, 6, 7, 8},         {9, 10, 11, 12, 13, 14, 15, 16},
        {17, 18, 19, 20, 21, 22, 23, 24}, {25, 26, -1, -1, -1, -1, -1, 0},  // -1: no change
    };
    int shown = 0;
    rig.clock(0);
    for (int order = 3; order <= 8; ++order)
        for (int row = 0; row < 64; ++row) {
            for (int k = 0; k < 8; ++k)
                if (order >= 4 && order <= 7 && row == rows[k] && texts[order - 4][k] >= 0)
                    shown = texts[order - 4][k];
            rig.at(order, row);
            scene->render();
            ASSERT_EQ(rig.pixel(5, 0) & 0xFF, uint32_t(9 * shown)) << order << ":" << row;
        }
}

TEST_F(Line_Scene, GlowBandsStartNearTheTopOnRowOneOfOrdersFourToEight) {
    start({0, 0, 0xff121f16});
    rig.clock(0);
    auto lit_rows = [&] {
        std::vector<int> rows;
        for (int y = 0; y < 480; ++y)
            if (Rgb(rig.pixel(0, y)))
                rows.push_back(y);
        return rows;
    };
    rig.at(4, 1);
    scene->render();
    std::vector<int> rows = lit_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 44);
    EXPECT_LE(rows.back(), 99);
    const uint32_t centre = rig.pixel(0, rows[rows.size() / 2]);
    EXPECT_GT(centre & 0xFF, (centre >> 16) & 0xFF) << std::hex << centre;

    for (int frame = 0; frame < 60; ++frame)
        scene->render();
    rows = lit_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.front(), 300);

    rig.at(9, 1);
    scene->render();
    EXPECT_TRUE(lit_rows().empty());
}

// Each of the 8 bands takes its offset from the shared generator, whose
// values this process's scene alone draws; the bands start 44 rows down on
// a trigger and the position factor falls by 0.95 a frame.
TEST_F(Line_Scene, GlowBandsFollowTheirRowsAndLevels) {
    start({0, 0, 0xff121f16});
    rig.clock(0);
    uint32_t state = 1;
    float position = 0;
    const struct {
        int order, row;
        bool trigger, drawn;
    } frames[] = {{4, 1, true, true}, {4, 2, false, true},  {4, 3, false, true}, {8, 1, true, true},
                  {8, 2, false, true}, {9, 1, true, false}, {8, 2, false, true}};
    for (const auto& f : frames) {
        rig.at(f.order, f.row);
        scene->render();
        position = f.trigger ? 1.0f : position;
        std::vector<uint32_t> column(480, 0);
        for (int band = 0; f.drawn && band < 8; ++band) {
            const int top = Next_Rand(state) % 40 + 44 - int(360.0f * position - 360.0f);
            for (int j = -8; j <= 8; ++j) {
                const float level = (1.0f - float(j) / 8 * (float(j) / 8)) * 0.2f;
                const uint32_t colour =
                    uint32_t(25.0f * level) << 16 | uint32_t(28.0f * level) << 8 | uint32_t(49.0f * level);
                column[top + j + 8] = Add_Saturate(column[top + j + 8], colour);
            }
        }
        for (int y = 0; y < 480; ++y) {
            ASSERT_EQ(Rgb(rig.pixel(0, y)), Rgb(column[y])) << f.order << ":" << f.row << " row " << y;
            ASSERT_EQ(rig.pixel(639, y), rig.pixel(0, y)) << f.order << ":" << f.row << " row " << y;
        }
        position *= 0.95f;
    }
}

// The phase is only seen through the figure: a second scene that starts its
// clock where the first one left it must reach the same phase, and so the same
// frame, over the same span of time.
TEST_F(Line_Scene, FirstUpdateAdvancesThePhaseByTheWholeClock) {
    const Scene_Params params{0, 500, 0xff121f16};
    start(params);
    Holder<Part> second = Create_Line_Part(&rig.screen, &params);
    rig.clock(5000);
    rig.at(0, 4);
    scene->update();
    scene->render();
    const std::vector<uint32_t> frame(rig.screen.pixels(), rig.screen.pixels() + 640 * 480);
    EXPECT_FALSE(Frame_Is_Black(rig));

    rig.clock(10000);
    rig.at(0, 8);
    second->update();
    second->render();
    EXPECT_EQ(std::memcmp(frame.data(), rig.screen.pixels(), frame.size() * 4), 0);
}

// The figure's phase moves by the clock times the boost times the speed:
// speed 0.004 until order 4, then 0.01 with the figure 1.3 times larger; a
// kick on rows 0 and 10 of each 16 sets the boost to 52, whose excess over 1
// halves every frame; from order 8 the boost is 1 + 5 s since the first
// order-8 frame, a kick overwritten in its frame. The texts are black and
// no band is triggered, so that only the figure shows (but for the lowest
// bits of red and green, which the adds of the texts and bands clear).
TEST_F(Line_Scene, FigureFollowsPhaseScaleKickAndRamp) {
    for (const auto& text : std::filesystem::directory_iterator("tekstit"))
        Write_Flat_Tga(text.path(), 640, 480, 0);
    start({0, 500, 0xff808080});
    const struct {
        uint32_t milliseconds;
        int order, row;  // of position()
        float flash, phase, scale;
        const char* why;
    } frames[] = {
        {0, 0, 4, 1.2f, 0, 1, "the first update at clock 0"},
        {500, 1, 2, 1.2f, 0.002f, 1, "0.5 s at 0.004"},
        {500, 4, 10, 1.2f, 0.002f, 1.3f, "order 4: larger; a kick to 52, 26.5 after the frame"},
        {550, 4, 10, 0.672f, 0.01525f, 1.3f, "0.05 s at 26.5 x 0.01; the row seen, no kick: 13.75"},
        {600, 4, 11, 0.37632f, 0.022125f, 1.3f, "0.05 s at 13.75 x 0.01, then 7.375"},
        {700, 4, 12, 1.2f, 0.0295f, 1.3f, "0.1 s at 7.375 x 0.01, then 4.1875"},
        {1500, 8, 4, 1.2f, 0.063f, 1.3f, "0.8 s at 4.1875 x 0.01; the ramp starts: 1"},
        {3500, 8, 6, 1.2f, 0.083f, 1.3f, "2 s at 1 x 0.01, then 1 + 5 x 2"},
        {4000, 8, 8, 1.2f, 0.138f, 1.3f, "0.5 s at 11 x 0.01, then 13.5"},
        {4500, 8, 10, 1.2f, 0.2055f, 1.3f, "0.5 s at 13.5 x 0.01; the kick overwritten: 16"},
        {5000, 8, 12, 1.2f, 0.2855f, 1.3f, "0.5 s at 16 x 0.01"},
    };
    for (const auto& f : frames) {
        rig.clock(f.milliseconds);
        rig.at(f.order, f.row);
        scene->update();
        scene->render();
        const uint32_t grey = uint32_t(128 * f.flash);
        const auto expected = Wire_Figure_Frame(500, 0, 0, f.phase, f.scale, 0xFF000000 | grey * 0x010101);
        EXPECT_LT(Lit_Mismatch(rig.screen.pixels(), expected, 0xFEFEFF), 0.01) << f.why;
    }
}

TEST_F(Line_Scene, Type1FigureAtItsPhase) {
    start({1, 300, 0xff3060a0});
    rig.clock(2500);
    rig.at(0, 8);
    scene->update();
    scene->render();
    const uint32_t colour = 0xFF000000 | 57 << 16 | 115 << 8 | 192;  // times 1.2
    EXPECT_LT(Lit_Mismatch(rig.screen.pixels(), Wire_Figure_Frame(300, 1, 1, 0.01f, 1, colour)), 0.01);
}

TEST_F(Line_Scene, AnInvalidTypeIsReportedOnConstruction) {
    try {
        start({2, 10, 0xff121f16});
        FAIL();
    } catch (const QEV_Lib::Assertion_Failure& failure) {
        EXPECT_EQ(failure.m_expression, "!\"invalid line part type\"");
        EXPECT_EQ(failure.m_message, "");
        EXPECT_EQ(failure.m_file, "Line_Part");
        EXPECT_EQ(failure.m_line, 0u);
    }
}

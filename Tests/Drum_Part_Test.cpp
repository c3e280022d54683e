#include "Drum_Part.h"
#include "Line_Part.h"
#include "Scene_Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

const char* const Pictures[8] = {"x1_basari", "x2_snare", "x3_vs1", "x1_vs2", "g1", "g2", "g3", "g4"};

// Picture i is flat grey 20 * (i + 1), so row 60 tells which one is shown.
void Write_Pictures() {
    for (int i = 0; i < 8; ++i)
        Write_Flat_Tga(std::string("texture/") + Pictures[i] + ".tga", 640, 420, uint8_t(20 * (i + 1)));
}

// The brightest blue of the frame: with the figure held still it grows with
// the lines' brightness alone.
int Max_Blue(Screen& screen) {
    int blue = 0;
    for (int i = 0; i < 640 * 480; ++i)
        blue = std::max(blue, int(screen.pixels()[i] & 0xFF));
    return blue;
}

// Two short segments meeting at one end; blue 100 keeps even the shared end
// pixel clear of saturation.
const Scene_Params Blue_Figure{1, 2, 0xff000064};

using Drum_Scene = Wire_Scene_Test<Create_Drum_Part, Write_Pictures>;

}

// The figure has type-0 points and type-1 lines whatever the type; its boost
// is 1 + 5 s since the scene's first frame, with no kick. The beat rows
// follow row(); at order 2, rows 3 to 11 hide the lines and turn them
// blue-grey for good. No frame here reaches a picture's row.
TEST_F(Drum_Scene, FigureFollowsPhaseBoostBeatsAndOrderTwo) {
    start({7, 1500, 0xff065179});
    const uint32_t green = 0xff065179, grey = 0xff081a20;
    const struct {
        uint32_t milliseconds;
        int order, row;  // played
        uint32_t colour;
        float flash, phase;
        const char* why;
    } frames[] = {
        {2000, 30, 0, green, 1.2f, 0.008f, "2 s at 0.004 from clock 0; the ramp starts: 1"},
        {3000, 30, 4, green, 1.2f, 0.018f, "1 s at 1 x 0.01, then 1 + 5 x 1"},
        {3500, 30, 10, green, 1.2f, 0.048f, "0.5 s at 6 x 0.01, then 8.5"},
        {4000, 30, 16, green, 1.2f, 0.0905f, "0.5 s at 8.5 x 0.01, then 11"},
        {4500, 30, 16, green, 0.672f, 0.1455f, "the row seen: no flash; 0.5 s at 11 x 0.01"},
        {5000, 2, 2, green, 1.2f, 0.213f, "order 2, row 2: a beat"},
        {5500, 2, 3, grey, 0.0f, 0.293f, "order 2, row 3: no lines"},
        {6000, 1, 10, grey, 1.2f, 0.3855f, "the new colour for good"},
        {6500, 2, 11, grey, 0.0f, 0.4905f, "order 2, row 11: no lines"},
        {7000, 2, 12, grey, 1.2f, 0.608f, "order 2, row 12: lines again"},
        {7500, 0, 2, grey, 0.672f, 0.738f, "order 0: row 2 is no beat"},
        {8000, 0, 4, grey, 1.2f, 0.8805f, "order 0: row 4 is one"},
    };
    for (const auto& f : frames) {
        rig.clock(f.milliseconds);
        rig.play(f.order, f.row);
        scene->update();
        scene->render();
        uint32_t colour = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8)
            colour |= uint32_t(float(f.colour >> shift & 0xFF) * f.flash) << shift;
        const auto expected = Wire_Figure_Frame(1500, 0, 1, f.phase, 1, colour);
        EXPECT_LT(Lit_Mismatch(rig.screen.pixels(), expected), 0.01) << f.why;
    }
}

// From the first frame whose position() is order 33 (the row playing is
// still order 32's last), the lines' level is the generator's next value /
// 32767 times 1 - f; with the clock held there f stays 0, so the level is
// exactly rand() / 32767 of the colour. The frames' brightness must then be
// one rising function of that level.
TEST_F(Drum_Scene, FlickerLevelIsTheGeneratorsValueOver32767) {
    start({1, 4, 0xff0000ff});
    rig.clock(1000);
    rig.play(32, 62);
    scene->update();
    scene->render();
    rig.play(32, 63);
    uint32_t state = 1;
    std::map<int, uint64_t> brightness;  // by the blue level expected
    for (int frame = 0; frame < 1500; ++frame) {
        scene->render();
        const int level = 255 * Next_Rand(state) / 32767;
        uint64_t sum = 0;
        for (const uint32_t *pixel = rig.screen.pixels(), *end = pixel + 640 * 480; pixel != end; ++pixel)
            sum += *pixel & 0xFF;
        // Levels 0 and 1 add nothing: the line drawer's weights are below 256.
        const auto [at, fresh] = brightness.emplace(level, sum);
        ASSERT_EQ(at->second, sum) << "frame " << frame << ", level " << level;
        ASSERT_EQ(sum == 0, level <= 1) << "frame " << frame << ", level " << level;
    }
    for (auto below = brightness.begin(), above = std::next(below); above != brightness.end(); ++below, ++above)
        if (above->first > 1) {
            EXPECT_LT(below->second, above->second) << below->first << " and " << above->first;
        }
    EXPECT_GT(brightness.size(), 200u);
}

TEST_F(Drum_Scene, PicturesFollowTheTableByPosition) {
    start({1, 0, 0xff065179});
    const struct {
        int order, row;
        int picture; // 1-based index into the table's pictures; 0 for none
    } frames[] = {
        {29, 63, 0}, {30, 0, 1},  {30, 2, 1},  {30, 4, 1},  {30, 7, 3},  {30, 35, 2},
        {30, 40, 2}, {30, 41, 4}, {31, 3, 4},  {31, 6, 2},  {31, 38, 2}, {31, 47, 3}, {32, 0, 5},
        {32, 4, 6},  {32, 31, 7}, {32, 32, 7}, {32, 48, 7}, {32, 63, 7}, {33, 0, 0},  {33, 10, 0},
        {34, 0, 0},
    };
    rig.clock(0);
    for (const auto& f : frames) {
        rig.at(f.order, f.row);
        scene->update();
        scene->render();
        EXPECT_EQ(rig.pixel(7, 60) & 0xFF, uint32_t(20 * f.picture)) << f.order << ":" << f.row;
        EXPECT_EQ(rig.pixel(7, 59) & 0xFFFFFF, 0u) << f.order << ":" << f.row;
    }
}

// Every row of orders 30 to 33 in turn, against the table: a picture stays
// until a row of the table replaces it.
TEST_F(Drum_Scene, EveryRowOfTheTable) {
    start({1, 0, 0xff065179});
    const struct {
        int order, picture;  // 1-based
        std::vector<int> rows;
    } cues[] = {
        {30, 1, {0, 10, 16, 23}}, {30, 2, {3, 13, 20, 26}}, {30, 3, {7, 15, 19, 29}}, {30, 4, {9, 31}},
        {31, 1, {0, 10, 16, 23}}, {31, 2, {6, 13, 20, 26}}, {31, 3, {7, 15, 19, 29}}, {31, 4, {9, 31}},
        {32, 5, {0, 17, 24, 29}}, {32, 6, {4, 13, 18, 22, 27, 30}}, {32, 7, {10, 14, 16, 19, 21, 25, 31}},
        {32, 8, {12, 15, 20, 23, 26, 28}},
    };
    int shown = 0;
    rig.clock(0);
    for (int order = 30; order <= 33; ++order)
        for (int row = 0; row < 64; ++row) {
            for (const auto& cue : cues)
                for (int cue_row : cue.rows)
                    if (cue.order == order && (order < 32 ? row % 32 : row) == cue_row)
                        shown = cue.picture;
            shown = order >= 33 ? 0 : shown;
            rig.at(order, row);
            scene->render();
            ASSERT_EQ(rig.pixel(7, 60) & 0xFF, uint32_t(20 * shown)) << order << ":" << row;
        }
}

TEST_F(Drum_Scene, PicturesThatDoNotFitAreClippedOrSkipped) {
    Write_Flat_Tga("texture/x1_basari.tga", 640, 700, 50);
    Write_Flat_Tga("texture/x2_snare.tga", 320, 420, 60);
    Write_Flat_Tga("texture/x3_vs1.tga", 640, 420, 70, 4);
    start({1, 0, 0xff065179});
    const struct {
        int row;
        uint32_t top, bottom; // blue at the first and the last row a 420-row picture covers
    } frames[] = {{0, 50, 50}, {3, 0, 0}, {7, 0, 0}, {9, 80, 80}};
    rig.clock(0);
    for (const auto& f : frames) {
        rig.at(30, f.row);
        scene->render();
        EXPECT_EQ(rig.pixel(0, 60) & 0xFF, f.top) << f.row;
        EXPECT_EQ(rig.pixel(639, 479) & 0xFF, f.bottom) << f.row;
    }
}

// The same music drives both scenes: the line scene's beats come from
// position(), the drum scene's from row(), one row later.
TEST(Drum_Part, BeatFlashFollowsThePlayingRowOneRowAfterTheLineScene) {
    Picture_Dir dir;
    Write_Pictures();
    Write_Texts();
    Scene_Rig rig;
    const Scene_Params line_params{1, 2, 0xff000064};
    Holder<Part> line = Create_Line_Part(&rig.screen, &line_params);
    Holder<Part> drum = Create_Drum_Part(&rig.screen, &Blue_Figure);
    rig.clock(0);
    rig.play(1, 0);
    line->update();
    drum->update();
    int drum_flash_level = 0;
    for (int row = 0; row <= 8; ++row) {
        rig.play(1, row);
        line->render();
        const bool line_flash = (rig.pixel(320, 240) & 0xFF) == 238;
        drum->render();
        if (row == 0)
            drum_flash_level = Max_Blue(rig.screen);
        const bool drum_flash = Max_Blue(rig.screen) == drum_flash_level;
        EXPECT_EQ(line_flash, row % 2 == 1) << row;
        EXPECT_EQ(drum_flash, row % 2 == 0) << row;
        drum->render();
        EXPECT_LT(Max_Blue(rig.screen), drum_flash_level) << "second frame of row " << row;
    }
    EXPECT_GT(drum_flash_level, 100);
}

// The flicker replaces the flash with a random level below 1 - f, f the
// share of 9.3 s gone since the first frame of position order 33.
TEST_F(Drum_Scene, FlickerFadesOutOverNinePointThreeSeconds) {
    start(Blue_Figure);
    rig.clock(0);
    rig.play(30, 0);
    scene->update();
    scene->render();
    const int full = Max_Blue(rig.screen);
    ASSERT_GT(full, 100);
    rig.at(33, 1);
    const struct {
        uint32_t milliseconds;
        int lowest_peak, highest_peak;
    } spans[] = {
        {10000, full * 7 / 10, full * 100 / 120 + 2}, {14650, full * 3 / 10, full / 2}, {19300, 0, 0}, {25000, 0, 0}};
    for (const auto& span : spans) {
        rig.clock(span.milliseconds);
        int peak = 0;
        for (int frame = 0; frame < 40; ++frame) {
            scene->render();
            peak = std::max(peak, Max_Blue(rig.screen));
        }
        EXPECT_GE(peak, span.lowest_peak) << span.milliseconds;
        EXPECT_LE(peak, span.highest_peak) << span.milliseconds;
    }
}

// Guards the exact bytes of a run through orders 30 to 33 at the show's
// settings: the figure's arithmetic, the shared random sequence, the line
// drawer and the picture add. A faster implementation must keep them.
TEST_F(Drum_Scene, FramesOfAFixedRunKeepTheirBytes) {
    start({1, 1500, 0xff065179});
    uint64_t hash = 0;
    for (int frame = 0; frame < 240; ++frame) {
        rig.clock(20000 + frame * 1000 / 60);
        rig.play(30 + frame / 60, frame % 60);
        scene->update();
        scene->render();
        if (frame % 20 == 19)
            hash = hash * 31 + Frame_Hash(rig.screen);
    }
    EXPECT_EQ(hash, 2918098151621436575u);
}

#include "Drum_Notes.h"
#include "Flash_Onsets.h"
#include "Frame_Light.h"
#include "Module_Player.h"
#include "Sync_Check.h"
#include "Xm_Reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Show_Module_Bytes() {
    std::ifstream file("tekno.xm", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
}

Xm_Instrument Named(const char* name) {
    Xm_Instrument instrument;
    instrument.name = name;
    return instrument;
}

// Instruments 1 kick, 2 pad, 3 snare; tempo 125, so a tick is 882 samples
// (20 ms) and a row of speed 6 is 120 ms.
Xm_Module Timing_Module() {
    Xm_Module module;
    module.channels = 2;
    module.speed = 6;
    module.bpm = 125;
    module.orders = {1, 0};
    module.patterns.assign(2, Xm_Pattern(4, 2));
    module.instruments = {Named("kick"), Named("pad"), Named("snare")};
    return module;
}

// The show's frames, a flat light with flashes placed by hand: each frame
// 1/60 s, all in one scene.
std::vector<Frame_Light> Frames_Of(const std::vector<double>& lights, int slot = 1) {
    std::vector<Frame_Light> frames;
    for (size_t i = 0; i < lights.size(); ++i)
        frames.push_back(Frame_Light{i + 1, double(i) / 60, 10, int(i / 5), slot, lights[i]});
    return frames;
}

// Every drum note of the module a row later: the drum channels' cells move
// down one row through the order list.
Xm_Module One_Row_Late(Xm_Module module) {
    std::set<int> drum_channels;
    const std::set<std::string> drums = {"kick", "snare", "clap", "closed hat", "open hat", "crash", "tom", "rim"};
    for (const Xm_Pattern& pattern : module.patterns)
        for (int row = 0; row < pattern.m_rows; ++row)
            for (int channel = 0; channel < pattern.m_channels; ++channel) {
                const Xm_Cell& cell = pattern.at(row, channel);
                if (cell.instrument && drums.count(module.instruments[cell.instrument - 1u].name))
                    drum_channels.insert(channel);
            }
    std::vector<Xm_Pattern> late;
    for (uint8_t pattern : module.orders) late.push_back(module.patterns[pattern]);
    for (int channel : drum_channels) {
        Xm_Cell carried;
        for (Xm_Pattern& pattern : late)
            for (int row = 0; row < pattern.m_rows; ++row) std::swap(carried, pattern.at(row, channel));
    }
    module.patterns = late;
    module.orders.clear();
    for (size_t order = 0; order < late.size(); ++order) module.orders.push_back(uint8_t(order));
    return module;
}

}  // namespace

TEST(Xm_Reader, ReadsBackWhatTheWriterWrote) {
    Xm_Module module = Timing_Module();
    module.name = "timing";
    module.restart = 1;
    module.patterns[0].at(0, 0) = {Xm_Note(4, 0), 1, Xm_Volume(40), 0xE, 0xD2};
    module.patterns[0].at(3, 1) = {Xm_Note(5, 9), 3, Xm_Volume(64), 0xF, 0x03};  // full: stored unpacked
    module.patterns[1].at(2, 1).effect = 0xF;
    module.patterns[1].at(2, 1).parameter = 0x96;
    module.patterns.emplace_back(100, 2);  // empty: no packed data at all
    module.instruments[1].samples.resize(2);
    module.instruments[1].samples[0].data.assign(300, 7);

    const Xm_Module read = Read_Xm(Write_Xm(module));
    EXPECT_EQ(read.name, "timing");
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.speed, 6);
    EXPECT_EQ(read.bpm, 125);
    EXPECT_EQ(read.restart, 1);
    EXPECT_EQ(read.orders, module.orders);
    ASSERT_EQ(read.patterns.size(), 3u);
    for (size_t p = 0; p < 3; ++p) {
        ASSERT_EQ(read.patterns[p].m_rows, module.patterns[p].m_rows);
        for (size_t c = 0; c < module.patterns[p].m_cells.size(); ++c) {
            const Xm_Cell &a = read.patterns[p].m_cells[c], &b = module.patterns[p].m_cells[c];
            EXPECT_TRUE(a.note == b.note && a.instrument == b.instrument && a.volume == b.volume &&
                        a.effect == b.effect && a.parameter == b.parameter)
                << "pattern " << p << " cell " << c;
        }
    }
    ASSERT_EQ(read.instruments.size(), 3u);
    EXPECT_EQ(read.instruments[0].name, "kick");
    EXPECT_EQ(read.instruments[1].name, "pad");  // its samples are stepped over
    EXPECT_EQ(read.instruments[2].name, "snare");

    std::vector<uint8_t> cut = Write_Xm(module);
    cut.resize(cut.size() - 1);
    EXPECT_THROW(Read_Xm(cut), std::invalid_argument);
    EXPECT_THROW(Read_Xm(std::vector<uint8_t>(400, 'x')), std::invalid_argument);
}

// Rows of 6 ticks of 882 samples until an F03 makes them 3 ticks; then F96
// makes a tick 735 samples. Order 0 plays pattern 1, order 1 pattern 0.
TEST(Drum_Notes, TimedAsThePlayerCountsTicksWithDelaysAndSpeedChanges) {
    Xm_Module module = Timing_Module();
    Xm_Pattern& first = module.patterns[1];
    first.at(0, 0) = {Xm_Note(4, 0), 1, 0, 0, 0};               // kick at 0
    first.at(1, 0) = {Xm_Note(4, 0), 0, 0, 0xE, 0xD2};          // the kick again, instrument carried, 2 ticks late
    first.at(1, 1) = {Xm_Note(4, 0), 2, 0, 0, 0};               // a pad: no drum
    first.at(2, 1) = {Xm_Note(4, 0), 3, 0, 0xE, 0xD6};          // delayed a whole row: never sounds
    first.at(3, 1) = {Xm_Note(4, 0), 3, 0, 0xF, 0x03};          // snare, speed 3 from this row
    Xm_Pattern& second = module.patterns[0];
    second.at(0, 0) = {Xm_Key_Off, 0, 0, 0, 0};                 // no note
    second.at(1, 0) = {Xm_Note(4, 0), 0, 0, 0xF, 0x96};        // tempo 150 on the row: kick (carried over the pad)
    second.at(2, 1) = {Xm_Note(4, 0), 0, 0, 0xE, 0xD1};        // the pad's channel carries the snare now

    const std::vector<Drum_Note> notes = Drum_Notes(module);
    const double tick = 882.0 / 44100, fast_tick = 735.0 / 44100;
    const struct {
        int order, row;
        const char* instrument;
        double seconds;
    } expected[] = {
        {0, 0, "kick", 0},
        {0, 1, "kick", 6 * tick + 2 * tick},
        {0, 3, "snare", 18 * tick},
        {1, 1, "kick", 18 * tick + 3 * tick + 3 * tick},
        {1, 2, "snare", 18 * tick + 3 * tick + 3 * tick + 3 * fast_tick + fast_tick},
    };
    ASSERT_EQ(notes.size(), std::size(expected));
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].order, expected[i].order) << i;
        EXPECT_EQ(notes[i].row, expected[i].row) << i;
        EXPECT_EQ(notes[i].instrument, expected[i].instrument) << i;
        EXPECT_NEAR(notes[i].seconds, expected[i].seconds, 1e-9) << i;
    }

    for (uint8_t flow : {0xB, 0xD}) {
        Xm_Module jumping = Timing_Module();
        jumping.patterns[0].at(2, 0).effect = flow;
        EXPECT_THROW(Drum_Notes(jumping), std::invalid_argument) << int(flow);
    }
    Xm_Module waiting = Timing_Module();
    waiting.patterns[0].at(2, 0) = {0, 0, 0, 0xE, 0xE2};
    EXPECT_THROW(Drum_Notes(waiting), std::invalid_argument);
}

// The same rows as the player that plays the show: every undelayed note
// starts where the player's first block of its row does, to a block.
TEST(Drum_Notes, TheShowsRowsStartWhereThePlayerPlaysThem) {
    const std::vector<uint8_t> bytes = Show_Module_Bytes();
    std::string reason;
    auto player = Platform::Module_Player::load("tekno.xm", &reason);
    ASSERT_TRUE(player) << reason;
    std::map<std::pair<int, int>, uint64_t> first_block;
    std::vector<int16_t> block(2 * Platform::Module_Player::Block_Frames);
    while (!player->ended()) {
        const uint64_t start = player->rendered();
        player->render(block.data(), Platform::Module_Player::Block_Frames);
        const Platform::Module_Row row = player->row_at(start);
        first_block.emplace(std::pair{row.order, row.row}, start);
    }

    const Xm_Module module = Read_Xm(bytes);
    const std::vector<Drum_Note> notes = Drum_Notes(module);
    size_t compared = 0;
    for (const Drum_Note& note : notes) {
        const Xm_Pattern& pattern = module.patterns[module.orders[size_t(note.order)]];
        bool delayed = false;
        for (int channel = 0; channel < pattern.m_channels; ++channel) {
            const Xm_Cell& cell = pattern.at(note.row, channel);
            delayed = delayed || (cell.effect == 0xE && cell.parameter >> 4 == 0xD);
        }
        const auto block_start = first_block.find({note.order, note.row});
        if (delayed || block_start == first_block.end()) continue;
        const double seconds = double(block_start->second) / Platform::Module_Player::Sample_Rate;
        EXPECT_NEAR(seconds, note.seconds, double(Platform::Module_Player::Block_Frames) / 44100)
            << note.order << ":" << note.row;
        ++compared;
    }
    EXPECT_GT(compared, notes.size() * 4 / 5);
}

TEST(Flash_Onsets, SuddenHeldRisesAboveTheNoiseOnly) {
    const std::vector<double> flat(40, 50.0);
    auto with = [&](std::vector<std::pair<size_t, double>> changes) {
        std::vector<double> lights = flat;
        for (auto [at, light] : changes) lights[at] = light;
        return lights;
    };
    const struct {
        const char* what;
        std::vector<double> lights;
        std::vector<size_t> onsets;
    } cases[] = {
        {"a flash that fades", with({{20, 90}, {21, 75}, {22, 62}}), {20}},
        {"a flash growing over two frames", with({{20, 70}, {21, 90}, {22, 80}}), {20}},
        {"normal, dark, white", with({{19, 49}, {20, 10}, {21, 120}, {22, 100}}), {21}},
        {"the white frame shown inverted", with({{19, 20}, {20, 2}, {21, 120}, {22, 100}}), {20}},
        {"a one-frame spike", with({{20, 120}}), {}},
        {"a rise of less than a level", with({{20, 50.8}, {21, 50.8}}), {}},
        {"the scene's entrance", with({{0, 0}, {1, 0}, {2, 40}}), {}},
    };
    for (const auto& test : cases) {
        std::vector<size_t> onsets = Flash_Onsets(Frames_Of(test.lights));
        EXPECT_EQ(onsets, test.onsets) << test.what;
    }

    // A level's flicker, then a drift upwards: 1.8, 3, 3 and 3.2 levels a
    // frame, which stand out of the flicker but rise no faster than the frame
    // before.
    std::vector<double> drift;
    for (int i = 0; i < 60; ++i) drift.push_back(i < 20 ? 50 + i % 2 : 61 + i % 2);
    drift[20] = 52.8;
    drift[21] = 55.8;
    drift[22] = 58.8;
    EXPECT_TRUE(Flash_Onsets(Frames_Of(drift)).empty());
    drift[21] = 58.8;  // at once
    EXPECT_EQ(Flash_Onsets(Frames_Of(drift)), std::vector<size_t>{21});

    // Among changes of 10 levels every frame, a rise of 15 is motion; 30 stands out.
    std::vector<double> busy;
    for (int i = 0; i < 80; ++i) busy.push_back(i % 2 ? 60 : 50);
    busy[41] = 65;
    busy[42] = 62;
    EXPECT_TRUE(Flash_Onsets(Frames_Of(busy)).empty());
    busy[41] = 80;
    busy[42] = 75;
    EXPECT_EQ(Flash_Onsets(Frames_Of(busy)), std::vector<size_t>{41});
}

TEST(Sync_Check, EachFlashMeetsItsNearestNoteAndAnEmptyOrderStartIsAPictureSwitch) {
    std::vector<double> lights(100, 50.0);
    for (size_t at : {10, 30, 60}) lights[at] = lights[at + 1] = 120;
    std::vector<Frame_Light> frames = Frames_Of(lights);
    frames[30].row = 0;  // an order's first row with no note in it
    frames[60].row = 0;  // one with a note
    frames[60].order = 11;
    const std::vector<Drum_Note> notes = {
        {10, 1, "kick", 10.0 / 60 - 0.004},  // just before the first flash
        {10, 2, "clap", 10.0 / 60 + 0.012},
        {11, 0, "snare", 60.0 / 60 + 0.030},  // after the third, nearest but late
    };
    const std::vector<Flash_Sync> flashes = Match_Flashes(frames, notes);
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[0].note.instrument, "kick");
    EXPECT_NEAR(flashes[0].offset, 0.004, 1e-12);
    EXPECT_EQ(flashes[1].note.instrument, "snare");
    EXPECT_NEAR(flashes[1].offset, -0.030, 1e-12);
    EXPECT_EQ(Describe(flashes[1]), "frame 61 (tunnel, 11:00 heard): -30.0 ms from the snare of 11:00");
    EXPECT_NE(Sync_Table(flashes).find("| tunnel | 2 | -13.0 ms | 50% |"), std::string::npos) << Sync_Table(flashes);
}

// The whole show: every flash within a frame of its drum note, and a module
// with every drum note a row late fails in every scene.
TEST(Whole_Show, EveryFlashIsWithinAFrameOfItsDrumNote) {
    const std::vector<Frame_Light> frames = Capture_Lights();
    const Xm_Module module = Read_Xm(Show_Module_Bytes());

    const std::vector<Flash_Sync> flashes = Match_Flashes(frames, Drum_Notes(module));
    std::set<int> scenes;
    for (const Flash_Sync& flash : flashes) {
        scenes.insert(flash.frame.slot);
        EXPECT_LE(std::fabs(flash.offset), Within_One_Frame) << Describe(flash);
    }
    EXPECT_EQ(scenes, (std::set<int>{0, 1, 2, 3}));
    std::cout << Sync_Table(flashes);

    std::set<int> late_scenes;
    for (const Flash_Sync& flash : Match_Flashes(frames, Drum_Notes(One_Row_Late(module))))
        if (std::fabs(flash.offset) > Within_One_Frame) late_scenes.insert(flash.frame.slot);
    EXPECT_EQ(late_scenes, (std::set<int>{0, 1, 2, 3}));
}

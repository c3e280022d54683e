#include "Data_Copy.h"
#include "Demo.h"
#include "Message_Pump.h"
#include "Module_Player.h"
#include "Music.h"
#include "Sdl_Sound.h"
#include "Show_Capture.h"
#include "Test_Platform.h"
#include "Watch_Backend.h"
#include "Xm_Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// At speed 1 and 125 BPM a row lasts 0.02 s.
constexpr double Row_Seconds = 0.02;

struct Short_Module {
    const char* about;
    int orders;
    int rows;
    int jump_row;   // -1, or the row of the last order that jumps back to order 1
    int end_order;  // the last row played, worked out from the above
    int end_row;
    int rows_played;
};

const Short_Module Modules[] = {
    {"three orders", 3, 64, -1, 2, 63, 3 * 64},
    {"36 orders, one short of the show's end", 36, 2, -1, 35, 1, 36 * 2},
    {"an order list looping back", 3, 64, 7, 2, 7, 2 * 64 + 8},
};

Bytes Module_Bytes(const Short_Module& m) {
    Xm_Module module;
    module.channels = 2;
    module.speed = 1;
    Xm_Pattern plain(m.rows, 2), jumping(m.rows, 2);
    plain.at(0, 0) = Xm_Cell{Xm_Note(4, 0), 1, 0, 0, 0};
    if (m.jump_row >= 0) {
        jumping.at(m.jump_row, 1).effect = 0xB; // position jump
        jumping.at(m.jump_row, 1).parameter = 1;
    }
    module.patterns = {plain, jumping};
    module.orders.assign(size_t(m.orders), 0);
    module.orders.back() = 1;
    Xm_Sample tone;
    for (int i = 0; i < 64; ++i)
        tone.data.push_back(i < 32 ? 6000 : -6000);
    tone.loop = Xm_Loop::forward;
    tone.loop_length = 64;
    module.instruments = {Xm_Instrument{"tone", {tone}, {}, {}, 0}};
    return Write_Xm(module);
}

}

// A module that ends before order 36 stops the capture at its end, through
// the quit path (exit code 0), with the last row it played.
TEST(Module_End, StopsTheCaptureAtTheLastRowPlayed) {
    for (const Short_Module& m : Modules) {
        SCOPED_TRACE(m.about);
        Data_Copy data;
        data.replace("tekno.xm", Module_Bytes(m));
        const uint64_t frames_played = uint64_t(m.rows_played * Row_Seconds * 60);
        Capture_Settings settings;
        settings.frame_limit = frames_played + 600; // a stop at the limit means the end went unseen
        uint64_t frames = 0;
        int order = -1, row = -1;
        int code = Capture_Show(settings, [&](const Shown_Frame& frame) {
            ++frames;
            order = frame.order;
            row = frame.row;
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(order, m.end_order);
        EXPECT_EQ(row, m.end_row);
        // The letterbox frame, the frames of the music, and the one drawn
        // when the end is found.
        EXPECT_NEAR(double(frames), double(frames_played), 3.0);
    }
}

TEST(Module_End, TheNoSoundDeviceTellsOnceWhenTimePassesTheEnd) {
    Data_Copy data;
    const Short_Module& m = Modules[0];
    data.replace("tekno.xm", Module_Bytes(m));
    double now = 0.0;
    Platform::Sdl_Sound sound([&] { return now; });
    std::vector<Platform::Module_Row> told;
    sound.on_module_end = [&](int order, int row) { told.push_back({order, row}); };
    ASSERT_TRUE(sound.init(Platform::Sound::No_Sound_Device, 44100, nullptr));
    std::string reason;
    uint32_t module = sound.load_module("tekno.xm", &reason);
    ASSERT_NE(module, 0u) << reason;
    ASSERT_TRUE(sound.play(module));
    const double length = m.rows_played * Row_Seconds;
    for (; now < length - 0.01; now += 0.05)
        sound.position(module);
    EXPECT_TRUE(told.empty()) << "told at " << now << " s, before the end";
    for (; now < length + 1.0; now += 0.05)
        sound.position(module);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].order, m.end_order);
    EXPECT_EQ(told[0].row, m.end_row);
    // Played again from a row, it may end and tell again.
    ASSERT_TRUE(sound.play_from(module, Position_Word(2, 60), 0, true));
    now += 1.0;
    sound.position(module);
    EXPECT_EQ(told.size(), 2u);
}

// The program says at which order and row the module ended, keeps what it
// wrote, and exits 0.
TEST(Module_End, TheCaptureProgramSaysWhereTheModuleEnded) {
    Data_Copy data;
    data.replace("tekno.xm", Module_Bytes(Modules[0]));
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "zizo-capture";
    std::string command = "'";
    command.append(program.string()).append("' --frames 1000 --wav sound.wav 2> messages.txt");
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream messages("messages.txt");
    const std::string text{std::istreambuf_iterator<char>(messages), {}};
    EXPECT_NE(text.find("zizo-capture: the module ended at order 2, row 63, before order 36"), std::string::npos)
        << text;
    EXPECT_GT(std::filesystem::file_size("sound.wav"), 44u + 4u * 44100u * 3u);
}

// A --from row the music never plays would write nothing: it is refused
// before the show in one line (exit 2) and leaves no file, whether its order
// is past the end of the order list, its row past the end of the pattern, or
// it is skipped by a jump back. The last row the music plays is written.
TEST(Module_End, TheCaptureRefusesAStartTheMusicNeverPlays) {
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "zizo-capture";
    const struct {
        const Short_Module& module;
        const char* from;
        const char* refusal; // "" when frames are written
    } cases[] = {
        {Modules[0], "3:0", "--from: the module has only 3 orders"},
        {Modules[1], "35:2", "--from 35:2: order 35 has only 2 rows"},
        {Modules[2], "2:8", "--from 2:8 is never played: the show ends at 2."},
        {Modules[2], "2:7", ""},
        {Modules[0], "2:63", ""},
        {Modules[1], "35:1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module.about) + ", --from " + c.from);
        Data_Copy data;
        data.replace("tekno.xm", Module_Bytes(c.module));
        std::string command = "'";
        command.append(program.string()).append("' --from ").append(c.from);
        command.append(" --frames 2 --hashes record.txt 2> messages.txt");
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        std::ifstream messages("messages.txt");
        const std::string text{std::istreambuf_iterator<char>(messages), {}};
        if (*c.refusal == '\0') {
            EXPECT_EQ(WEXITSTATUS(status), 0) << text;
            std::ifstream record("record.txt");
            const std::string lines{std::istreambuf_iterator<char>(record), {}};
            // Each is the last row played: the heading, the frame drawn
            // while it plays, and the sound.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
            std::string frame = " ";
            frame.append(c.from).append(" ");
            EXPECT_NE(lines.find(frame), std::string::npos) << lines;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(text.rfind("zizo-capture: " + std::string(c.refusal), 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_FALSE(std::filesystem::exists("record.txt"));
    }
}

// zizo --from beyond the module's end: the fast-forward would never reach the
// start row, so the show goes on in real time where the module ended, and the
// end is told once.
TEST(Module_End, AStartBeyondTheEndGoesOnWhereTheModuleEnded) {
    Data_Copy data;
    data.replace("tekno.xm", Module_Bytes(Modules[0]));
    Platform::Virtual_Backend target;
    std::vector<Platform::Module_Row> told;
    target.virtual_sound().on_module_end = [&](int order, int row) {
        told.push_back({order, row});
        target.post_quit_message(0);
    };
    Platform::Watch_Backend watch(target, {20, 0}, Scene_Slot, nullptr);
    Platform::Use_Backend(&watch);
    std::future<int> show = std::async(std::launch::async, [] { return WinMain(nullptr, nullptr, "", 1); });
    if (show.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the fast-forward is still going two minutes on";
        std::_Exit(1);
    }
    EXPECT_EQ(show.get(), 0);
    Platform::Use_Backend(nullptr);
    EXPECT_FALSE(watch.fast_forwarding());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].order, 2);
    EXPECT_EQ(told[0].row, 63);
}

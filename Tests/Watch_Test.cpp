// The player over a virtual target: the show started anywhere, paused,
// jumped and overlaid, held to the whole show's record. The target stands in
// for the SDL backend; its clock starts far from the virtual one, so a clock
// that did not carry the virtual time over would draw other frames.

#include "Demo.h"
#include "Hash_Record.h"
#include "Held_Picture.h"
#include "Message_Pump.h"
#include "Module_Player.h"
#include "Music.h"
#include "Show_Hash.h"
#include "Watch_Backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Platform::Show_Position;

// The whole show's record, frame lines only.
std::vector<std::string> Record() {
    std::ifstream file(ZIZO_SHOW_RECORD);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#' && line.rfind("sound", 0) != 0)
            lines.push_back(line);
    return lines;
}

// The record's first frame drawn while `at` plays.
size_t First_Frame_At(const std::vector<std::string>& record, Show_Position at) {
    for (size_t frame = 0; frame < record.size(); ++frame) {
        std::istringstream fields(record[frame]);
        int index = 0, order = 0, row = 0;
        char colon = 0;
        fields >> index >> order >> colon >> row;
        if (order >= 0 && !(Show_Position{order, row} < at))
            return frame;
    }
    return record.size();
}

constexpr size_t Frame_Samples = Platform::Module_Player::Sample_Rate / 60;

// The module as the show plays it: from the second frame on, a frame's worth
// of samples at every flip, rendered in those pieces as the device does.
std::vector<int16_t> Module_Samples(size_t frames) {
    std::string reason;
    auto player = Platform::Module_Player::load("tekno.xm", &reason);
    EXPECT_TRUE(player) << reason;
    std::vector<int16_t> samples(2 * frames * Frame_Samples);
    for (size_t frame = 0; player && frame < frames; ++frame)
        player->render(samples.data() + 2 * frame * Frame_Samples, Frame_Samples);
    return samples;
}

// Notes what the frame loop reads, as the capture does, so that the target's
// frames give record lines. Its clock starts far from the virtual one, at
// frame `grid_start` of the record's 60 Hz grid, and keeps to that grid, as a
// display at exactly 60 Hz would; so the frames after a start are exact too.
// The flips that show a fast-forward's progress are no frames of the show:
// they take no time on that grid.
class Target : public Platform::Virtual_Backend {
public:
    uint32_t milliseconds() override {
        return uint32_t(far_off +
                        ((frames() - progress_flips + grid_start) * 1000 / 60 - grid_start * 1000 / 60));
    }

    bool peek_message(Platform::Message* message) override {
        if (Music* music = Music::instance()) {
            order = music->order();
            row = music->row();
            chosen_slot = Scene_Slot(music->position().m_order, chosen_slot);
            slot = chosen_slot;
        }
        return Platform::Virtual_Backend::peek_message(message);
    }

    std::string line(uint64_t index, const std::vector<uint8_t>& pixels) {
        Platform::Virtual_Display& shown = *display();
        Shown_Frame frame{index, 60, order, row, slot, shown.width, shown.height, shown.pitch, pixels.data(),
                          nullptr, 0};
        return Hash_Record::Frame_Line(frame);
    }

    uint64_t far_off = 0;
    uint64_t grid_start = 0;
    uint64_t progress_flips = 0;
    int order = -1, row = -1, slot = -1;

private:
    int chosen_slot = 0;
};

struct Watched_Show {
    // `first`: the record's first frame drawn while `from` plays.
    Watched_Show(Show_Position from, size_t first) : watch(target, from, Scene_Slot, nullptr) {
        target.grid_start = first;
        if (first > 0)
            target.far_off = 987654321;
        target.virtual_sound().on_samples = [this](const int16_t* stereo, size_t frames) {
            last_samples.assign(stereo, stereo + 2 * frames);
        };
        Platform::Use_Backend(&watch);
    }
    ~Watched_Show() { Platform::Use_Backend(nullptr); }

    int run() { return WinMain(nullptr, nullptr, "", 1); }

    // True for a flip that shows a fast-forward's progress, which a test of
    // the show's own frames passes over.
    bool progress_flip() {
        if (!watch.fast_forwarding())
            return false;
        ++target.progress_flips;
        return true;
    }

    Target target;
    Platform::Watch_Backend watch;
    std::vector<int16_t> last_samples;
};

struct Start_Case {
    const char* what;
    Show_Position from;
};

void PrintTo(const Start_Case& c, std::ostream* out) { *out << c.from.order << ":" << c.from.row; }

class Watch_From : public ::testing::TestWithParam<Start_Case> {};

}

// From the first frame drawn while the row plays, the target shows the
// record's frames and plays the module's samples from that frame on.
TEST_P(Watch_From, ShowsTheRecordsFramesAndSamplesFromThatFrameOn) {
    const std::vector<std::string> record = Record();
    ASSERT_FALSE(record.empty()) << "no record at " << ZIZO_SHOW_RECORD;
    const size_t first = First_Frame_At(record, GetParam().from);
    ASSERT_LT(first, record.size());
    const size_t checked = 90;
    const std::vector<int16_t> module = Module_Samples(first + checked);

    Watched_Show show(GetParam().from, first);
    std::vector<std::string> lines;
    size_t sample_mismatches = 0;
    show.target.on_flip = [&](Platform::Virtual_Display& display) {
        if (show.progress_flip())
            return;
        size_t frame = first + lines.size();
        lines.push_back(show.target.line(frame, display.front_buffer));
        // Frame 0 is silent; frame k plays the module's k-th frame of samples.
        size_t start = (frame - 1) * 2 * Frame_Samples;
        if (show.last_samples.size() != 2 * Frame_Samples || start + show.last_samples.size() > module.size() ||
            !std::equal(show.last_samples.begin(), show.last_samples.end(), module.begin() + long(start)))
            ++sample_mismatches;
        if (lines.size() == checked || frame + 1 == record.size())
            show.target.post_quit_message(0);
    };
    EXPECT_EQ(show.run(), 0);
    EXPECT_FALSE(show.watch.fast_forwarding());
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], record[first + i]) << "frame " << first + i << ", the " << i << "th after the start";
    EXPECT_EQ(sample_mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Positions, Watch_From,
                         ::testing::Values(Start_Case{"LineSceneMidPattern", {3, 17}},
                                           Start_Case{"TunnelFirstRow", {10, 0}},
                                           Start_Case{"GridFirstRowOfAnOrder", {25, 0}},
                                           Start_Case{"DrumInsideAPattern", {31, 41}},
                                           Start_Case{"LastOrder", {35, 32}}),
                         [](const ::testing::TestParamInfo<Start_Case>& info) { return info.param.what; });

// Space pauses at the end of a frame: the flips go on showing that picture in
// silence while the clock stands still; after Space again the frames are the
// record's, shifted by the held flips, and the sound goes on from the sample
// it stopped at.
TEST(Watch_Pause, HoldsThePictureAndResumesOnTheSameFrameAndSample) {
    const std::vector<std::string> record = Record();
    ASSERT_GT(record.size(), 400u);
    // A whole second held, so that the held flips keep to the record's grid of milliseconds.
    const size_t pause_at = 250, held_flips = 60, last = 400;
    const std::vector<int16_t> module = Module_Samples(last + 1);

    Watched_Show show(Show_Position{}, 0);
    std::vector<std::string> made; // frames drawn, one per lock
    std::vector<int16_t> sound;
    size_t held = 0, silent_held = 0, locks = 0;
    std::vector<uint8_t> paused_picture;
    show.target.on_flip = [&](Platform::Virtual_Display& display) {
        if (size_t(display.locks) == locks) {
            ++held;
            EXPECT_EQ(display.front_buffer, paused_picture) << "held flip " << held;
            silent_held += std::all_of(show.last_samples.begin(), show.last_samples.end(),
                                       [](int16_t sample) { return sample == 0; });
            if (held == held_flips)
                show.target.post_message(Platform::Msg_Key_Down, Platform::Key_Space);
            return;
        }
        locks = display.locks;
        made.push_back(show.target.line(made.size(), display.front_buffer));
        paused_picture = display.front_buffer;
        if (made.size() > 1)
            sound.insert(sound.end(), show.last_samples.begin(), show.last_samples.end());
        // The pump takes the key in the next frame, which is the last before the pause.
        if (made.size() == pause_at)
            show.target.post_message(Platform::Msg_Key_Down, Platform::Key_Space);
        if (made.size() == last)
            show.target.post_quit_message(0);
    };
    EXPECT_EQ(show.run(), 0);
    EXPECT_EQ(held, held_flips);
    EXPECT_EQ(silent_held, held_flips);
    ASSERT_EQ(made.size(), last);
    for (size_t i = 0; i < made.size(); ++i)
        ASSERT_EQ(made[i], record[i]) << "frame " << i;
    ASSERT_LE(sound.size(), module.size());
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), module.begin())) << "the sound did not resume where it stopped";
}

struct Jump_Case {
    const char* what;
    Show_Position from;
    int key;
    int presses;               // in one go
    bool paused_first;
    bool during_fast_forward; // pressed as the fast-forward starts, else once it is over
    std::optional<Show_Position> expected;
};

void PrintTo(const Jump_Case& c, std::ostream* out) { *out << c.what; }

class Watch_Jump : public ::testing::TestWithParam<Jump_Case> {};

// Right and Left ask for the next and the previous order from where the show
// is going: a jump already asked, else the row a fast-forward heads for, else
// the order playing; Home for the start. Each ends the show so that it starts
// afresh there, which lands exactly as Watch_From shows; a pause does not
// stop a jump. Right at the last order asks for nothing and says so over the
// picture, overlay or not; the show goes on to the quit that ends it.
TEST_P(Watch_Jump, EndsTheShowAskingForAFreshStart) {
    const Jump_Case& c = GetParam();
    Watched_Show show(c.from, 0);
    int flips = 0, laid_over_after_key = 0;
    bool pressed = false;
    std::vector<uint8_t> last_shown;
    auto press = [&] {
        for (int i = 0; i < c.presses; ++i)
            show.target.post_message(Platform::Msg_Key_Down, uintptr_t(c.key));
        pressed = true;
    };
    show.target.on_flip = [&](Platform::Virtual_Display& display) {
        if (show.progress_flip()) {
            if (c.during_fast_forward && !pressed)
                press();
            return;
        }
        ++flips;
        last_shown = display.shown_frame();
        if (pressed && !show.watch.overlay_shown())
            laid_over_after_key += display.front_buffer != display.shown_frame();
        if (flips == 3 && c.paused_first)
            show.target.post_message(Platform::Msg_Key_Down, Platform::Key_Space);
        if (flips == 6 && !c.during_fast_forward)
            press();
        if (flips == 100)
            show.target.post_quit_message(99);
    };
    EXPECT_EQ(show.run(), c.expected ? 0 : 99) << "the show did not end as the key asked";
    EXPECT_TRUE(pressed);
    ASSERT_EQ(show.watch.jump().has_value(), c.expected.has_value());
    if (c.expected) {
        EXPECT_EQ(show.watch.jump()->order, c.expected->order);
        EXPECT_EQ(show.watch.jump()->row, c.expected->row);
        // The picture the next start keeps through its fast-forward: the
        // last one shown, or in a fast-forward the one it held.
        const Platform::Held_Picture& picture = show.watch.last_picture();
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, 480);
        if (!c.during_fast_forward)
            EXPECT_TRUE(picture.bytes == last_shown) << "not the last picture shown";
        else
            EXPECT_EQ(picture.bytes.size(), size_t(picture.pitch) * 480);
    } else if (!c.during_fast_forward) {
        EXPECT_GT(laid_over_after_key, 0) << "nothing said why Right did nothing";
    }
}

using Platform::Key_Home, Platform::Key_Left, Platform::Key_Right;
INSTANTIATE_TEST_SUITE_P(
    Keys, Watch_Jump,
    ::testing::Values(Jump_Case{"RightGoesOn", {2, 5}, Key_Right, 1, false, false, Show_Position{3, 0}},
                      Jump_Case{"LeftGoesBack", {2, 5}, Key_Left, 1, false, false, Show_Position{1, 0}},
                      Jump_Case{"LeftWhilePaused", {2, 5}, Key_Left, 1, true, false, Show_Position{1, 0}},
                      Jump_Case{"LeftAtTheStart", {0, 30}, Key_Left, 1, false, false, Show_Position{0, 0}},
                      Jump_Case{"ThreeRightsGoThreeOn", {2, 5}, Key_Right, 3, false, false, Show_Position{5, 0}},
                      Jump_Case{"RightInAFastForwardGoesOnFromItsTarget", {30, 0}, Key_Right, 1, false, true,
                                Show_Position{31, 0}},
                      Jump_Case{"LeftInAFastForwardGoesBackFromItsTarget", {30, 17}, Key_Left, 1, false, true,
                                Show_Position{29, 0}},
                      Jump_Case{"TwoRightsInAFastForward", {30, 0}, Key_Right, 2, false, true, Show_Position{32, 0}},
                      Jump_Case{"RightAtTheEndDoesNothing", {35, 40}, Key_Right, 1, true, false, std::nullopt},
                      Jump_Case{"RightInAFastForwardToTheEndDoesNothing", {35, 10}, Key_Right, 1, false, true,
                                std::nullopt},
                      Jump_Case{"RightsPastTheEndGoToTheEnd", {33, 0}, Key_Right, 3, false, false,
                                Show_Position{35, 0}},
                      Jump_Case{"HomeGoesToTheStart", {4, 3}, Key_Home, 1, false, false, Show_Position{0, 0}}),
    [](const ::testing::TestParamInfo<Jump_Case>& info) { return info.param.what; });

// With the overlay on, the picture shown carries it and the back buffer the
// demo writes stays the record's frame, frame after frame: the overlay never
// reaches the frame buffer the scenes keep.
TEST(Watch_Overlay, ShowsOverThePictureAndLeavesTheRecordMatching) {
    const std::vector<std::string> record = Record();
    // Across the cut from the line scene to the tunnel.
    const size_t first = First_Frame_At(record, Show_Position{9, 50});
    Watched_Show show(Show_Position{9, 50}, first);
    const size_t last = first + 200;
    show.watch.show_overlay(true);
    size_t frames = 0, overlaid = 0;
    show.target.on_flip = [&](Platform::Virtual_Display& display) {
        if (show.progress_flip())
            return;
        ASSERT_EQ(show.target.line(first + frames, display.shown_frame()), record[first + frames])
            << "frame " << first + frames;
        overlaid += display.front_buffer != display.shown_frame();
        if (++frames == 100)
            show.target.post_message(Platform::Msg_Key_Down, Platform::Key_F1);
        if (first + frames == last)
            show.target.post_quit_message(0);
    };
    EXPECT_EQ(show.run(), 0);
    EXPECT_EQ(overlaid, 100u) << "the overlay is shown until F1 takes it away";
}

// The gentle mode calms what the target shows where the tunnel flashes
// (10:27-10:46), starting from the first frame as drawn; G turns it off, and
// the frames are the record's again: the frame buffer never saw it.
TEST(Watch_Gentle, CalmsTheShownPictureUntilGTurnsItOff) {
    const std::vector<std::string> record = Record();
    const size_t first = First_Frame_At(record, Show_Position{10, 20});
    Watched_Show show(Show_Position{10, 20}, first);
    show.watch.set_gentle(true);
    const size_t off_at = 150, last = 232;
    size_t frames = 0, calmed = 0;
    show.target.on_flip = [&](Platform::Virtual_Display& display) {
        if (show.progress_flip())
            return;
        const bool same = show.target.line(first + frames, display.front_buffer) == record[first + frames];
        EXPECT_TRUE(same || frames != 0) << "the first frame is shown as drawn";
        // The pump takes the key in the next frame, before it is drawn.
        EXPECT_TRUE(same || frames <= off_at) << "frame " << first + frames << ", with the gentle mode off";
        calmed += !same;
        if (++frames == off_at)
            show.target.post_message(Platform::Msg_Key_Down, Platform::Key_G);
        if (frames == last)
            show.target.post_quit_message(0);
    };
    EXPECT_EQ(show.run(), 0);
    EXPECT_GT(calmed, 10u);
    EXPECT_FALSE(show.watch.gentle());
}

// The warning lies over the letterbox picture, which is held under it until
// a key (taken by the warning, so Space does not pause the show) or for 10 s
// of flips; then the show runs as its record has it, with nothing laid over.
struct Warning_Case {
    const char* what;
    size_t key_at; // the flip after which Space is pressed; 0 for none
    size_t warned; // flips showing the warning
};

void PrintTo(const Warning_Case& c, std::ostream* out) { *out << c.what; }

class Watch_Warning : public ::testing::TestWithParam<Warning_Case> {};

TEST_P(Watch_Warning, HoldsTheLetterboxPictureUntilAKeyOrTenSeconds) {
    const std::vector<std::string> record = Record();
    const Warning_Case test = GetParam();
    Watched_Show show(Show_Position{0, 0}, 0);
    show.watch.warn_before_show();
    size_t flips = 0, warned = 0, bare_letterbox = 0;
    std::vector<std::string> lines;
    show.target.on_flip = [&](Platform::Virtual_Display& display) {
        ++flips;
        if (display.shown_frame() != display.front_buffer) {
            ++warned;
            // The record's line for frame 0 ends with the picture's hash.
            const std::string line = show.target.line(0, display.shown_frame());
            bare_letterbox += line.substr(line.rfind(' ')) == record[0].substr(record[0].rfind(' '));
        } else {
            lines.push_back(show.target.line(lines.size() + 1, display.front_buffer));
        }
        if (flips == test.key_at)
            show.target.post_message(Platform::Msg_Key_Down, Platform::Key_Space);
        if (lines.size() == 60)
            show.target.post_quit_message(0);
    };
    EXPECT_EQ(show.run(), 0);
    EXPECT_EQ(warned, test.warned);
    EXPECT_EQ(bare_letterbox, warned) << "the frame under the warning is the letterbox picture";
    EXPECT_FALSE(show.watch.paused());
    ASSERT_EQ(lines.size(), 60u);
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], record[i + 1]) << "frame " << i + 1;
}

// Held flips in threes keep the target's clock on whole milliseconds.
INSTANTIATE_TEST_SUITE_P(Starts, Watch_Warning,
                         ::testing::Values(Warning_Case{"SpaceAfterHalfASecond", 31, 31},
                                           Warning_Case{"NoKey", 0, 1 + 600}),
                         [](const ::testing::TestParamInfo<Warning_Case>& info) { return info.param.what; });

// During a fast-forward the window keeps the first picture the show draws
// (the letterbox) under a box whose bar fills toward the row it heads for,
// a few times a second; then the show's own frames follow with nothing over
// them.
TEST(Watch_Fast_Forward, KeepsTheFirstPictureUnderAFillingBar) {
    const std::vector<std::string> record = Record();
    const Show_Position from{8, 0};
    const size_t first = First_Frame_At(record, from);
    Watched_Show show(from, first);
    const std::string letterbox = record[0].substr(record[0].rfind(' '));
    std::vector<size_t> filled; // the bar's full cells at each progress flip
    size_t on_letterbox = 0, laid_over_after = 0, frames = 0;
    show.target.on_flip = [&](Platform::Virtual_Display& display) {
        if (show.progress_flip()) {
            const std::string line = show.target.line(0, display.shown_frame());
            on_letterbox += line.substr(line.rfind(' ')) == letterbox;
            const std::string& text = show.watch.laid_text();
            EXPECT_EQ(text.rfind("FAST-FORWARD TO 8:00\n", 0), 0u) << text;
            size_t cells = 0;
            for (size_t at = text.find("\u2588"); at != std::string::npos; at = text.find("\u2588", at + 1))
                ++cells;
            filled.push_back(cells);
            EXPECT_NE(display.front_buffer, display.shown_frame()) << "no box over the picture";
            return;
        }
        laid_over_after += display.front_buffer != display.shown_frame();
        if (++frames == 5)
            show.target.post_quit_message(0);
    };
    EXPECT_EQ(show.run(), 0);
    ASSERT_GE(filled.size(), 2u) << "the fast-forward showed no progress";
    EXPECT_EQ(on_letterbox, filled.size());
    EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end()));
    EXPECT_EQ(filled.front(), 0u);
    EXPECT_GT(filled.back(), 0u);
    EXPECT_EQ(laid_over_after, 0u) << "the box stayed after the fast-forward";
}

// The overlay's figures read a dash until a second of frames has given them,
// counted from the show's first frame (not from the loading before it); a
// pause shows no frame rate or frame time, only the processor load once it
// has lasted a second, and after it the figures wait for a second of frames
// again.
TEST(Watch_Overlay, FiguresWaitForASecondOfFrames) {
    using Clock = std::chrono::steady_clock;
    Watched_Show show(Show_Position{}, 0);
    show.watch.show_overlay(true);
    const std::string no_rate = "\u2014 FPS\n", no_time = "FRAME \u2014 + \u2014 MS\n", no_load = "CPU \u2014%\n";
    auto says = [&](const std::string& words) { return show.watch.laid_text().find(words) != std::string::npos; };
    Clock::time_point first_frame{}, figures_at{}, paused_at{}, load_at{}, resumed_at{}, figures_again_at{};
    size_t flips = 0;
    show.target.on_flip = [&](Platform::Virtual_Display&) {
        const Clock::time_point now = Clock::now();
        // The first flip shows the letterbox picture, before the scenes load.
        if (++flips <= 2) {
            first_frame = now;
            return;
        }
        if (figures_at == Clock::time_point{}) {
            if (!says(no_rate)) {
                figures_at = now;
                EXPECT_FALSE(says(no_time));
                EXPECT_FALSE(says(no_load));
                EXPECT_TRUE(says("FRAME ")) << show.watch.laid_text();
                show.target.post_message(Platform::Msg_Key_Down, Platform::Key_Space);
            } else {
                EXPECT_TRUE(says(no_time) && says(no_load)) << show.watch.laid_text();
            }
            return;
        }
        if (show.watch.paused()) {
            if (paused_at == Clock::time_point{})
                paused_at = now;
            EXPECT_TRUE(says(no_rate) && says(no_time) && says("PAUSED")) << show.watch.laid_text();
            if (load_at == Clock::time_point{} && !says(no_load)) {
                load_at = now;
                show.target.post_message(Platform::Msg_Key_Down, Platform::Key_Space);
            }
            return;
        }
        if (load_at == Clock::time_point{})
            return; // the frame that takes the key
        if (resumed_at == Clock::time_point{}) {
            resumed_at = now;
            return;
        }
        if (figures_again_at == Clock::time_point{} && !says(no_rate)) {
            figures_again_at = now;
            show.target.post_quit_message(0);
        }
    };
    EXPECT_EQ(show.run(), 0);
    ASSERT_NE(figures_again_at, Clock::time_point{}) << "flips: " << flips;
    EXPECT_GE(figures_at - first_frame, std::chrono::seconds(1));
    EXPECT_GE(load_at - paused_at, std::chrono::seconds(1));
    EXPECT_GE(figures_again_at - resumed_at, std::chrono::seconds(1));
    EXPECT_LT(figures_again_at - resumed_at, std::chrono::seconds(3));
}

// A picture handed over by the player before (whole across a memory file
// the next program inherits) is the one kept under the bar.
TEST(Watch_Fast_Forward, KeepsThePictureHandedOver) {
    Platform::Held_Picture picture{640, 480, 32, 640 * 4, {}};
    for (int i = 0; i < 640 * 480; ++i)
        for (uint32_t byte : {uint32_t(i), uint32_t(i >> 8), uint32_t(i >> 16), 0xFFu})
            picture.bytes.push_back(uint8_t(byte));
    const int file = Platform::Picture_To_Memory_File(picture);
    ASSERT_GE(file, 0);
    EXPECT_EQ(fcntl(file, F_GETFD) & FD_CLOEXEC, 0) << "the file would not cross exec";
    std::optional<Platform::Held_Picture> crossed = Platform::Picture_From_Memory_File(file);
    close(file);
    ASSERT_TRUE(crossed);
    EXPECT_EQ(crossed->pitch, picture.pitch);
    ASSERT_TRUE(crossed->bytes == picture.bytes);

    Watched_Show show(Show_Position{4, 0}, 0);
    show.watch.hold_picture(*crossed);
    size_t progress = 0, held = 0;
    show.target.on_flip = [&](Platform::Virtual_Display& display) {
        if (show.progress_flip()) {
            ++progress;
            held += display.shown_frame() == picture.bytes;
            return;
        }
        show.target.post_quit_message(0);
    };
    EXPECT_EQ(show.run(), 0);
    EXPECT_GT(progress, 0u);
    EXPECT_EQ(held, progress);
}

// The show's clock in real time against the sound heard: scripted readings,
// and the module played over the virtual backend with the machine stopped
// and starved around it.

#include "Module_Player.h"
#include "Music.h"
#include "Sound_Clock.h"
#include "Test_Platform.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Sound_Clock, FollowsTheSoundHeardWithinItsBoundsAndRunsAloneWithoutIt) {
    // Pulled a tenth of the time passed, at most 50 ms ahead, at most 250 ms behind.
    const struct {
        const char* what;
        double wall;
        bool playing;
        double heard;
        uint64_t run;
        double expected;
    } readings[] = {
        {"the first reading", 10.0, true, 3.0, 1, 0.0},
        {"with the sound", 10.1, true, 3.1, 1, 0.1},
        {"10 ms slower: pulled back all of it", 10.2, true, 3.19, 1, 0.19},
        {"20 ms slower: pulled back a tenth of 100 ms", 10.3, true, 3.27, 1, 0.28},
        {"5 s stopped, the sound 10 ms on: 50 ms ahead", 15.3, true, 3.28, 1, 0.33},
        {"the sound starved: still 50 ms ahead", 15.4, true, 3.29, 1, 0.34},
        {"the sound stalled: held, not turned back", 15.5, true, 3.29, 1, 0.34},
        {"the sound leaps 510 ms: the clock meets it", 15.6, true, 3.8, 1, 0.8},
        {"30 ms behind: pulled on a tenth", 15.7, true, 3.93, 1, 0.91},
        {"a seek starts a new run: with the wall clock", 15.8, true, 50.0, 2, 1.01},
        {"the new run followed", 15.9, true, 50.1, 2, 1.11},
        {"nothing heard: 5 s alone", 20.9, false, 0.0, 2, 6.11},
        {"heard again, same run: taken afresh", 21.0, true, 50.2, 2, 6.21},
        {"the same instant again", 21.0, true, 50.2, 2, 6.21},
    };
    Platform::Sound_Clock clock;
    for (const auto& reading : readings)
        EXPECT_NEAR(clock.read(reading.wall, Platform::Sound_Heard{reading.playing, reading.heard, reading.run}),
                    reading.expected, 1e-9)
            << reading.what;
}

// Frame by frame as the player runs: the clock is read, then the frame is
// shown and the virtual device plays a frame's worth of the module. The
// machine's clock runs on `stopped` seconds more where the show did not.
TEST(Sound_Clock, OverTheVirtualBackendPictureAndMusicMeetAgainAfterAStopAndAStarvation) {
    Test_Platform platform;
    auto display = platform.backend.create_display();
    Module_Music music("tekno.xm", nullptr, false);
    music.play();
    Platform::Virtual_Sound& sound = platform.backend.virtual_sound();
    Platform::Sound_Clock clock;
    double stopped = 0.0, last = 0.0;
    // How far the clock is from the music: 0 at the start, when both are 0.
    auto frame = [&] {
        const double heard = double(sound.heard_sample()) / Platform::Module_Player::Sample_Rate;
        const double now = clock.read(platform.backend.milliseconds() * 0.001 + stopped,
                                      Platform::Sound_Heard{true, heard, 1});
        EXPECT_GE(now, last) << "the clock went back";
        last = now;
        display->flip();
        return now - heard;
    };
    for (int i = 0; i < 120; ++i)
        ASSERT_NEAR(frame(), 0.0, 0.001) << "frame " << i;

    // Stopped for 5 s (Ctrl-Z, a debugger): the device plays on from where it was.
    stopped += 5.0;
    EXPECT_LE(frame(), Platform::Sound_Clock::Most_Ahead + 0.001);
    double apart = 0;
    for (int i = 0; i < 60; ++i)
        apart = frame();
    EXPECT_NEAR(apart, 0.0, 0.002) << "a second after the stop";

    // Starved for 20 s: the sound heard moves at half the machine's speed.
    for (int i = 0; i < 1200; ++i) {
        stopped += 1.0 / 60;
        apart = frame();
        ASSERT_LE(apart, Platform::Sound_Clock::Most_Ahead + 0.001) << "starved frame " << i;
        ASSERT_GE(apart, -0.002) << "starved frame " << i;
    }
    for (int i = 0; i < 60; ++i)
        apart = frame();
    EXPECT_NEAR(apart, 0.0, 0.002) << "a second after the starvation";
    EXPECT_GT(music.order(), 0) << "the module played on";
}

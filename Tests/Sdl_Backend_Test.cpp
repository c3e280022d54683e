// The SDL backend over SDL's dummy video driver: no display needed.

#include "Message_Pump.h"
#include "Music.h"
#include "Screen.h"
#include "Sdl_Backend.h"
#include "Sdl_Display.h"
#include "Test_Pictures.h"
#include "Watch_Backend.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

struct Sdl_Platform {
    Sdl_Platform() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        backend = std::make_unique<Platform::Sdl_Backend>();
        Platform::Use_Backend(backend.get());
        Create_Window(nullptr, 1);
    }
    ~Sdl_Platform() { Platform::Use_Backend(nullptr); }

    void key(SDL_EventType type, SDL_Keycode key, uint16_t mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(s_main_window));
        SDL_PushEvent(&event);
    }

    // Pumps one message a frame, as the frame loop does, until a quit.
    int run_pump() {
        Message_Pump pump;
        for (int frame = 0; frame < 100; ++frame) {
            try {
                pump.call();
            } catch (const Windows_Msg& quit) {
                return quit.m_code;
            }
        }
        return -1;
    }

    std::unique_ptr<Platform::Sdl_Backend> backend;
};

// A named pipe that SDL's disk audio driver writes the sound into, drained
// while `draining` is set. Left undrained it fills in well under a second
// and the driver's writes wait, as a stalled or starved sound system holds
// the device.
struct Sound_Pipe {
    Sound_Pipe() : path((dir.path / "sound").string()) {
        if (mkfifo(path.c_str(), 0600) == 0)
            reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        drain = std::thread([this] {
            char bytes[4096];
            while (!done)
                if (!draining || read(reader, bytes, sizeof bytes) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    ~Sound_Pipe() {
        done = true;
        drain.join();
        if (reader >= 0)
            close(reader);
    }

    Temp_Dir dir;
    std::string path;
    int reader = -1;
    std::atomic<bool> draining{true}, done{false};
    std::thread drain;
};

uint32_t Pixel_At(SDL_Renderer* renderer, int x, int y) {
    SDL_Rect one{x, y, 1, 1};
    uint32_t pixel = 0;
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0) << SDL_GetError();
    return pixel & 0xFFFFFF;
}

}

TEST(Sdl_Backend, EscapeStateKeepsATapBetweenTwoQueries) {
    Sdl_Platform platform;
    Platform::Backend& backend = *platform.backend;
    EXPECT_EQ(backend.async_key_state(Platform::Key_Escape), 0);
    platform.key(SDL_KEYDOWN, SDLK_ESCAPE);
    platform.key(SDL_KEYUP, SDLK_ESCAPE);
    EXPECT_EQ(backend.async_key_state(Platform::Key_Escape), 1);
    EXPECT_EQ(backend.async_key_state(Platform::Key_Escape), 0);
    platform.key(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_EQ(uint16_t(backend.async_key_state(Platform::Key_Escape)), 0x8001);
    EXPECT_EQ(uint16_t(backend.async_key_state(Platform::Key_Escape)), 0x8000);
    platform.key(SDL_KEYUP, SDLK_ESCAPE);
    EXPECT_EQ(backend.async_key_state(Platform::Key_Escape), 0);
    EXPECT_EQ(backend.async_key_state('A'), 0);
}

TEST(Sdl_Backend, TheClockHoldsWithAStalledSoundAndGoesOnWithIt) {
    Sound_Pipe pipe;
    ASSERT_GE(pipe.reader, 0);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", pipe.path.c_str(), 1);
    Sdl_Platform platform;
    Platform::Sdl_Sound& sound = platform.backend->sound();
    ASSERT_TRUE(sound.init(Platform::Sound::Default_Device, 44100, nullptr));
    sound.start();
    std::string reason;
    const uint32_t module = sound.load_module("tekno.xm", &reason);
    ASSERT_NE(module, 0u) << reason;
    ASSERT_TRUE(sound.play(module));
    auto heard = [&] { return double(sound.heard_sample()) / 44100; };
    // Frames for a while: how far the clock is ahead of the sound heard,
    // at the most and at the end.
    struct Span {
        double most, last;
    };
    auto frames_for = [&](double seconds) {
        Span span{-1e9, 0};
        for (auto since = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - since < std::chrono::duration<double>(seconds);) {
            span.last = platform.backend->milliseconds() * 0.001 - heard();
            span.most = std::max(span.most, span.last);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return span;
    };
    const double base = frames_for(0.5).last;

    // The sound heard stops for a second and a half: the clock with it.
    pipe.draining = false;
    const double stalled_at = heard();
    const Span stalled = frames_for(1.5);
    EXPECT_LT(heard() - stalled_at, 0.6) << "the sound did not stall";
    EXPECT_LE(stalled.most - base, Platform::Sound_Clock::Most_Ahead + 0.02);

    // Heard again: together within a second, the clock no further ahead
    // than it may be.
    pipe.draining = true;
    const double after = frames_for(1.0).last - base;
    EXPECT_LE(after, Platform::Sound_Clock::Most_Ahead + 0.02);
    EXPECT_GE(after, -0.03);
    sound.free_module(module);
    sound.free_device();
}

TEST(Sdl_Backend, ClosingTheWindowQuitsWithCodeZero) {
    Sdl_Platform platform;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(s_main_window));
    SDL_PushEvent(&close);
    EXPECT_EQ(platform.run_pump(), 0);
}

TEST(Sdl_Backend, SignalsQuitWith128PlusTheirNumber) {
    Sdl_Platform platform;
    std::raise(SIGTERM);
    EXPECT_EQ(platform.run_pump(), 128 + SIGTERM);
}

TEST(Sdl_Backend, AltEnterSwitchesBetweenFullScreenAndWindow) {
    Sdl_Platform platform;
    SDL_Window* window = static_cast<SDL_Window*>(s_main_window);
    ASSERT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    Message_Pump pump;
    platform.key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
    platform.key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT);
    for (int frame = 0; frame < 3; ++frame)
        pump.call();
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    platform.key(SDL_KEYDOWN, SDLK_RETURN); // Enter alone does nothing
    platform.key(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT);
    for (int frame = 0; frame < 3; ++frame)
        pump.call();
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST(Sdl_Display, SixteenBitsShowTheConvertedPictureLetterboxedAndPaced) {
    setenv("ZIZO_DEPTH", "16", 1);
    setenv("ZIZO_WINDOWED", "1", 1);
    Sdl_Platform platform;
    SDL_Window* window = static_cast<SDL_Window*>(s_main_window);
    SDL_SetWindowSize(window, 1000, 480); // wider than 4:3: bars left and right
    DDraw_Screen screen(nullptr, s_main_window, 640, 480, 32);
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    ASSERT_NE(renderer, nullptr);
    // 0x123456 comes back from RGB565 as 0x103452: the conversion drops the
    // low bits of every channel, which 32 bits would keep.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            screen.pixels()[y * 640 + x] = x < 320 ? 0xFF123456 : 0xFF0000FF;
    // Frames come no faster than 60 a second.
    int64_t start = Platform::Frame_Pacer::Now();
    for (int frame = 0; frame < 7; ++frame)
        EXPECT_EQ(screen.present(), 0);
    EXPECT_GE(Platform::Frame_Pacer::Now() - start, 6 * Platform::Frame_Pacer::Period - 1'000'000);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    ASSERT_EQ(width, 1000);
    ASSERT_EQ(height, 480);
    // The 640x480 picture sits in the middle, 180 pixels of black each side.
    EXPECT_EQ(Pixel_At(renderer, 10, 240), 0x000000u);
    EXPECT_EQ(Pixel_At(renderer, 990, 240), 0x000000u);
    EXPECT_EQ(Pixel_At(renderer, 181, 240), 0x103452u);
    EXPECT_EQ(Pixel_At(renderer, 818, 240), 0x0000FFu);
}

// A flip with nothing new to show presents nothing: a new frame, a new
// overlay or the window exposed again each bring one present; a hidden
// window gets none, though its flips are still paced, and is shown again
// when it comes back.
TEST(Sdl_Display, PresentsOnlyWhatChangedWhereItCanBeSeen) {
    setenv("ZIZO_WINDOWED", "1", 1);
    Sdl_Platform platform;
    SDL_Window* window = static_cast<SDL_Window*>(s_main_window);
    SDL_ShowWindow(window);
    Platform::Sdl_Display display(window);
    ASSERT_EQ(display.set_display_mode(640, 480, 32), 0);
    ASSERT_EQ(display.create_primary_surface(1), 0);
    auto draw_frame = [&] {
        void* pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(display.lock_back_buffer(&pixels, &pitch), 0);
        EXPECT_EQ(display.unlock_back_buffer(), 0);
    };
    auto flip = [&](int times) {
        for (int i = 0; i < times; ++i)
            EXPECT_EQ(display.flip(), 0);
        return display.presents();
    };
    SDL_Event expose{};
    expose.type = SDL_WINDOWEVENT;
    expose.window.event = SDL_WINDOWEVENT_EXPOSED;
    expose.window.windowID = SDL_GetWindowID(window);
    const uint32_t box[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};

    draw_frame();
    EXPECT_EQ(flip(4), 1u);
    EXPECT_EQ(flip(4), 1u) << "a held picture was shown again";
    SDL_PushEvent(&expose);
    EXPECT_EQ(flip(3), 2u);
    display.set_overlay(box, 2, 2, 0, 0);
    EXPECT_EQ(flip(3), 3u);
    draw_frame();
    EXPECT_EQ(flip(1), 4u);

    SDL_HideWindow(window);
    draw_frame();
    const int64_t start = Platform::Frame_Pacer::Now();
    EXPECT_EQ(flip(7), 4u) << "a hidden window was drawn";
    EXPECT_GE(Platform::Frame_Pacer::Now() - start, 6 * Platform::Frame_Pacer::Period - 1'000'000);
    SDL_ShowWindow(window);
    SDL_PumpEvents();
    EXPECT_EQ(flip(2), 5u);
}

// The player's keys reach the demo's pump as key messages with their virtual key codes.
TEST(Sdl_Backend, PlayerKeysBecomeKeyMessages) {
    Sdl_Platform platform;
    Platform::Backend& backend = *platform.backend;
    const std::pair<SDL_Keycode, int> keys[] = {{SDLK_SPACE, Platform::Key_Space}, {SDLK_HOME, Platform::Key_Home},
                                                {SDLK_LEFT, Platform::Key_Left},   {SDLK_RIGHT, Platform::Key_Right},
                                                {SDLK_F1, Platform::Key_F1}};
    for (auto [key, code] : keys) {
        platform.key(SDL_KEYDOWN, key);
        Platform::Message message;
        ASSERT_EQ(backend.get_message(&message), 1);
        EXPECT_EQ(message.message, uint32_t(Platform::Msg_Key_Down));
        EXPECT_EQ(message.wparam, uintptr_t(code)) << SDL_GetKeyName(key);
    }
}

// Over SDL, a pause holds inside the present, pumping SDL's events, until
// Space comes again; the clock stands still meanwhile. The overlay is laid
// over the window's picture: its dark box dims what lies below it, and the
// rest of the picture is as drawn.
TEST(Watch_Over_Sdl, PauseHoldsInThePresentAndTheOverlayDimsThePicture) {
    setenv("ZIZO_WINDOWED", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    Platform::Sdl_Backend sdl;
    Platform::Watch_Backend watch(sdl, Platform::Show_Position{}, [](int, int slot) { return slot; }, nullptr);
    Platform::Use_Backend(&watch);
    Create_Window(nullptr, 1);
    SDL_Window* window = static_cast<SDL_Window*>(s_main_window);
    DDraw_Screen screen(nullptr, s_main_window, 640, 480, 32);
    for (int i = 0; i < 640 * 480; ++i)
        screen.pixels()[i] = 0xFFC08040;
    watch.show_overlay(true);
    Message_Pump pump;
    SDL_Event space{};
    space.type = SDL_KEYDOWN;
    space.key.keysym.sym = SDLK_SPACE;
    space.key.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&space);
    pump.call();
    ASSERT_TRUE(watch.paused());
    // The second Space waits in SDL's queue: only a hold that pumps it returns.
    SDL_PushEvent(&space);
    uint32_t before = watch.milliseconds();
    EXPECT_EQ(screen.present(), 0);
    EXPECT_FALSE(watch.paused());
    EXPECT_LE(watch.milliseconds() - before, 100u);
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    uint32_t under_box = Pixel_At(renderer, 320, 100), outside = Pixel_At(renderer, 600, 400);
    EXPECT_EQ(outside, 0xC08040u);
    EXPECT_LT(under_box & 0xFF0000, outside & 0xFF0000) << std::hex << under_box;
    watch.show_overlay(false);
    EXPECT_EQ(screen.present(), 0);
    EXPECT_EQ(Pixel_At(renderer, 320, 100), 0xC08040u);
    Platform::Use_Backend(nullptr);
}

// The player over a sound output lost at once (SDL's disk driver writing to
// /dev/full, a full disk): it knows the sound is unheard, for its overlay,
// and the music the show follows goes on.
TEST(Watch_Over_Sdl, KnowsALostSoundOutputWhileTheMusicGoesOn) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
    Platform::Sdl_Backend sdl;
    Platform::Watch_Backend watch(sdl, Platform::Show_Position{}, [](int, int slot) { return slot; }, nullptr);
    Platform::Use_Backend(&watch);
    {
        Module_Music music("tekno.xm", nullptr, false);
        music.play();
        const auto since = std::chrono::steady_clock::now();
        while (!watch.sound().output_lost() && std::chrono::steady_clock::now() - since < std::chrono::seconds(2)) {
            music.position(); // the frame loop's query, where a loss is found
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(watch.sound().output_lost());
        const uint64_t lost_at = watch.sound().heard_sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_GT(watch.sound().heard_sample(), lost_at + 44100 / 10);
    }
    Platform::Use_Backend(nullptr);
}

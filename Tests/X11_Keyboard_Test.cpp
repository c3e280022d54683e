// What the SDL backend takes from X11 alone, over an X server of the test's
// own (Xvfb); without Xvfb the test is skipped.

#include "Sdl_Backend.h"

#include <gtest/gtest.h>

// After the test framework, whose names X11's macros (None) would take.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// SDL's X11 video starts D-Bus, whose library keeps an allocation for the
// life of the process: no leak of ours, for the leak checker of the
// sanitizer build.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// An X server of the test's own: Xvfb on a display number it picks itself,
// ended with the test.
struct Own_X_Server {
    Own_X_Server() {
        int ends[2];
        if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(ends) != 0)
            return;
        server = fork();
        if (server == 0) {
            close(ends[0]);
            const std::string descriptor = std::to_string(ends[1]);
            // No reset as the last client leaves, which would refuse the next for a moment.
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-nolisten", "tcp", "-noreset", "-screen",
                  "0", "1280x1024x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        // The number comes in more than one write: it is whole at the newline.
        std::string number;
        char got = 0;
        while (number.size() < 16 && read(ends[0], &got, 1) == 1 && got != '\n')
            number += got;
        close(ends[0]);
        if (got == '\n' && !number.empty()) {
            setenv("DISPLAY", (":" + number).c_str(), 1);
            running = true;
        }
    }
    ~Own_X_Server() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    pid_t server = -1;
    bool running = false;
};

}

// As the window gets the keyboard, the X server lists the keys down; one on
// that list was pressed before (in the player that started this one again)
// and its next press is the server's repeat: it presses nothing, nor does
// any before the key is up. Other keys, and a key the list has up, press as
// ever.
TEST(Sdl_Backend_Over_X11, AKeyHeldSinceBeforeTheKeyboardCamePressesNothingUntilItIsUp) {
    Own_X_Server x_server;
    if (!x_server.running)
        GTEST_SKIP() << "no Xvfb to run an X server";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("ZIZO_WINDOWED", "1", 1);
    Platform::Sdl_Backend backend;
    SDL_Window* window = static_cast<SDL_Window*>(backend.create_window("ZIR_Test", "Zizo", 640, 480, nullptr));
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    auto messages = [&] {
        std::vector<std::pair<uint32_t, uintptr_t>> taken;
        Platform::Message message;
        while (backend.peek_message(&message)) {
            backend.get_message(&message);
            taken.emplace_back(message.message, message.wparam);
        }
        return taken;
    };
    SDL_Delay(200);
    messages(); // what the server says of the new window
    auto keys_down_at_focus = [&](std::vector<KeySym> down) {
        SDL_SysWMmsg message{};
        SDL_VERSION(&message.version);
        message.subsystem = SDL_SYSWM_X11;
        XKeymapEvent& keymap = message.msg.x11.event.xkeymap;
        keymap.type = KeymapNotify;
        keymap.display = info.info.x11.display;
        for (KeySym symbol : down) {
            const KeyCode code = XKeysymToKeycode(keymap.display, symbol);
            keymap.key_vector[code / 8] = char(keymap.key_vector[code / 8] | 1 << (code % 8));
        }
        SDL_Event event{};
        event.type = SDL_SYSWMEVENT;
        event.syswm.msg = &message; // copied as it is pushed
        SDL_PushEvent(&event);
    };
    auto key = [&](SDL_EventType type, SDL_Keycode code) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = code;
        event.key.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&event);
    };
    using Taken = std::vector<std::pair<uint32_t, uintptr_t>>;
    const uint32_t down = Platform::Msg_Key_Down, up = Platform::Msg_Key_Up;
    const uintptr_t right = Platform::Key_Right, left = Platform::Key_Left;

    keys_down_at_focus({XK_Right});
    key(SDL_KEYDOWN, SDLK_RIGHT);
    key(SDL_KEYDOWN, SDLK_LEFT);
    key(SDL_KEYDOWN, SDLK_RIGHT);
    key(SDL_KEYUP, SDLK_RIGHT);
    key(SDL_KEYDOWN, SDLK_RIGHT);
    EXPECT_EQ(messages(), (Taken{{down, left}, {up, right}, {down, right}}));

    keys_down_at_focus({XK_Right, XK_Home});
    keys_down_at_focus({});
    key(SDL_KEYDOWN, SDLK_RIGHT);
    key(SDL_KEYDOWN, SDLK_HOME);
    EXPECT_EQ(messages(), (Taken{{down, right}, {down, uintptr_t(Platform::Key_Home)}}));
}

#pragma once

// The operations the demo needs from its surroundings: a window system, a
// flip-chain display, a millisecond clock and a module-playing sound device.
// Three backends implement them: Sdl_Backend for the desktop program,
// Virtual_Backend for tests and offline capture, and Web_Backend for the
// browser. Watch_Backend stands in front of the SDL one for the player's
// start anywhere, pause and overlay, running the virtual one while it
// fast-forwards. A program chooses its backend at start with Use_Backend.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform {

class Module_Player;

using Instance = void*;
using Window = void*;
using Window_Proc = intptr_t (*)(Window window, uint32_t message, uintptr_t wparam, intptr_t lparam);
using Sync_Proc = void (*)(uint32_t sync, uint32_t channel, uint32_t data, void* user);

// Message numbers keep the values of the system the demo was written for.
enum Message_Id : uint32_t {
    Msg_Destroy = 0x0002,
    Msg_Close = 0x0010,
    Msg_Quit = 0x0012,
    Msg_Key_Down = 0x0100,
    Msg_Key_Up = 0x0101,
    Msg_Sys_Key_Down = 0x0104,
};

constexpr int Key_Escape = 0x1B;
constexpr int Key_Return = 0x0D;
constexpr int Key_Space = 0x20;
constexpr int Key_Home = 0x24;
constexpr int Key_Left = 0x25;
constexpr int Key_Right = 0x27;
constexpr int Key_F1 = 0x70;
constexpr int Key_G = 0x47;

struct Message {
    Window window = nullptr;
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// A display with a primary surface and one back buffer. Results are 0 on
// success, as the demo expects of them.
class Display {
public:
    virtual ~Display();

    virtual int set_cooperative_level(Window window) = 0;
    virtual int set_display_mode(int width, int height, int bits) = 0;
    virtual int create_primary_surface(int back_buffer_count) = 0;
    virtual int find_back_buffer() = 0;
    // The surface's bits per pixel, or 0 when the surface does not say.
    virtual int surface_bits() = 0;
    virtual int lock_back_buffer(void** pixels, int* pitch) = 0;
    virtual int unlock_back_buffer() = 0;
    virtual int flip() = 0;
    // A picture laid over what every later flip shows, at (x, y) in
    // back-buffer pixels, that never enters the back buffer: 0xAARRGGBB,
    // alpha 0 is clear. The pixels stay valid until the next call; null
    // takes the picture away. A display that shows no overlay (the
    // browser's) keeps this default, which ignores it.
    virtual void set_overlay(const uint32_t* pixels, int width, int height, int x, int y);
};

// A sound device that plays tracker modules. Module handles are non-zero.
class Sound {
public:
    virtual ~Sound();

    static constexpr int Default_Device = -1;
    static constexpr int No_Sound_Device = -2;

    virtual bool init(int device, int frequency, Window window) = 0;
    virtual void set_volume(int volume) = 0;
    virtual void start() = 0;
    // 0 when the file cannot be loaded, with the reason in *reason.
    virtual uint32_t load_module(const char* file_name, std::string* reason) = 0;
    virtual bool play(uint32_t module) = 0;
    virtual void stop_channel(uint32_t module) = 0;
    // The order heard now in the low 16 bits, the row in the high 16; all
    // ones when there is no such module.
    virtual uint32_t position(uint32_t module) = 0;
    virtual uint32_t set_sync(uint32_t module, uint32_t type, uint32_t parameter, Sync_Proc proc,
                              void* user) = 0;
    virtual bool play_from(uint32_t module, uint32_t position, uint32_t flags, bool reset) = 0;
    virtual void stop_device() = 0;
    virtual void free_module(uint32_t module) = 0;
    virtual void free_device() = 0;

    // A show that starts on one device and goes on on another hands the
    // module over at the sample it has reached: release_player stops it here
    // (null when none is loaded), adopt_player plays it on from that sample.
    // A device that plays its module elsewhere (the browser's) keeps the
    // defaults: it hands nothing over, takes nothing, and reports sample 0.
    virtual std::unique_ptr<Module_Player> release_player();
    virtual void adopt_player(std::unique_ptr<Module_Player>&& player);
    // The module's sample leaving the speaker now.
    virtual uint64_t heard_sample();
    // The output device was lost and the module goes on unheard until
    // another plays it; false where a device cannot be lost.
    virtual bool output_lost();

    // Called once, from the position query that first finds the module's
    // end heard, with the last order and row it played. A module that never
    // reaches the row its player waits for is found out this way.
    std::function<void(int order, int row)> on_module_end;
};

class Backend {
public:
    virtual ~Backend();

    // Window system.
    virtual Window create_window(const char* class_name, const char* title, int width, int height,
                                 Window_Proc proc) = 0;
    virtual void show_window(Window window) = 0;
    virtual bool peek_message(Message* message) = 0;
    // 0 when the message taken is Msg_Quit.
    virtual int get_message(Message* message) = 0;
    virtual void translate_message(const Message* message) = 0;
    virtual intptr_t dispatch_message(const Message* message) = 0;
    virtual intptr_t default_window_proc(Window window, uint32_t message, uintptr_t wparam,
                                         intptr_t lparam) = 0;
    // Bit 15: the key is down now; bit 0: pressed since the previous query.
    virtual int16_t async_key_state(int key) = 0;
    virtual void post_quit_message(int code) = 0;
    virtual void show_cursor(bool show) = 0;

    // Clock: milliseconds, wrapping at 2^32.
    virtual uint32_t milliseconds() = 0;

    virtual std::unique_ptr<Display> create_display() = 0;
    virtual Sound& sound() = 0;
};

void Use_Backend(Backend* backend);
Backend& Current_Backend();

}

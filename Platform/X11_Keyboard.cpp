/*
 * Finds which of the given keys the X server reports as held in a KeymapNotify event. A few SDL
 * keycodes are mapped to X keysyms, and each keysym to the display's keycode. A key counts as down
 * when bit code % 8 of byte code / 8 in the event's key vector is set; keycode 65, for example, is
 * bit 1 of byte 8.
 */
#include "X11_Keyboard.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace Platform {

namespace {

// The X names of the keys the player acts on.
KeySym Key_Symbol(SDL_Keycode key) {
    switch (key) {
    case SDLK_SPACE:
        return XK_space;
    case SDLK_HOME:
        return XK_Home;
    case SDLK_LEFT:
        return XK_Left;
    case SDLK_RIGHT:
        return XK_Right;
    case SDLK_F1:
        return XK_F1;
    default:
        return NoSymbol;
    }
}

}

std::optional<std::vector<SDL_Keycode>> X11_Keys_Down_At_Focus(const SDL_SysWMmsg& message,
                                                               const std::vector<SDL_Keycode>& keys) {
    if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != KeymapNotify)
        return std::nullopt;
    const XKeymapEvent& keymap = message.msg.x11.event.xkeymap;
    std::vector<SDL_Keycode> down;
    for (SDL_Keycode key : keys) {
        const KeySym symbol = Key_Symbol(key);
        // A key with no X symbol here, or with no keycode on this display, is never reported down.
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(keymap.display, symbol);
        if (code != 0 && (keymap.key_vector[code / 8] >> (code % 8)) & 1)
            down.push_back(key);
    }
    return down;
}

}

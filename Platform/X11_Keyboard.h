#pragma once

// What the X server says of the keyboard and SDL does not pass on: as a
// window gets the keyboard, the server lists the keys down at that moment
// (KeymapNotify), in order with the key events; a key on that list was
// pressed before the window had the keyboard, and its next press there is
// the server's repeat, which SDL takes for a first press.

#include <SDL2/SDL_keycode.h>

#include <optional>
#include <vector>

struct SDL_SysWMmsg;

namespace Platform {

// For that list, the keys among `keys` that it has down; nothing for any
// other message of the window system.
std::optional<std::vector<SDL_Keycode>> X11_Keys_Down_At_Focus(const SDL_SysWMmsg& message,
                                                               const std::vector<SDL_Keycode>& keys);

}

#pragma once

// The picture a player shows as it starts again elsewhere, kept on screen by
// the new player while it fast-forwards. It crosses the start again in a
// memory file whose descriptor the new program inherits.

#include <cstdint>
#include <optional>
#include <vector>

namespace Platform {

struct Held_Picture {
    int width = 0, height = 0, bits = 0, pitch = 0;
    std::vector<uint8_t> bytes; // height rows of pitch bytes
};

// The descriptor of a memory file holding the picture, left open across
// exec; -1 when none could be made.
int Picture_To_Memory_File(const Held_Picture& picture);

// The picture in that file, read from its start; nothing when it holds none.
std::optional<Held_Picture> Picture_From_Memory_File(int descriptor);

}

#pragma once

// The command line of zizo-capture.

#include "Still_Pictures.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct Capture_Options {
    std::string mp4;
    std::string y4m;
    std::string wav;
    std::string sheet;
    std::string hashes;
    std::string flashes;
    std::string still_directory = ".";
    std::string data_directory; // "" until found: not named on the command line
    std::vector<Still_Request> stills; // paths still relative to still_directory
    bool discard = false;
    bool gentle = false; // every output gets the picture the gentle mode shows
    bool help = false;
    bool from = false; // write only from the first frame drawn while from_order:from_row plays
    int from_order = 0;
    int from_row = 0;
    uint64_t frames = 0;
    int frames_per_second = 60;
    int jobs = 1;
    int scale = 2;
};

// A command line that cannot be run; the message says why.
struct Usage_Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Capture_Options Parse_Capture_Options(const std::vector<std::string>& arguments);

extern const char* const Capture_Usage;

#pragma once

// Every flash of the show against the drum note nearest to it.

#include "Drum_Notes.h"
#include "Frame_Light.h"
#include "Module_Player.h"

#include <string>
#include <vector>

// One frame at 60 Hz, and the player's block of 44 samples: the row a frame
// reads is known to a block, so the first frame to see a row may start up to
// a frame and a block after it.
constexpr double Within_One_Frame =
    1.0 / 60 + double(Platform::Module_Player::Block_Frames) / Platform::Module_Player::Sample_Rate;

struct Flash_Sync {
    Frame_Light frame;
    Drum_Note note;
    double offset;  // seconds the picture comes after the sound
};

// The flashes of Flash_Onsets, each with its nearest note. A rise on the
// first row of an order heard where the module has no drum note is a
// picture switch by design (the tunnel's breakdown starts so), not a flash.
std::vector<Flash_Sync> Match_Flashes(const std::vector<Frame_Light>& frames, const std::vector<Drum_Note>& notes);

// Per scene: the flashes, the median offset and the share within a frame.
std::string Sync_Table(const std::vector<Flash_Sync>& flashes);

// One line for a flash: its frame, the order:row heard and the offset.
std::string Describe(const Flash_Sync& flash);

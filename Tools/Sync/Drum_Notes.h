#pragma once

// When each drum note of a module sounds, timed as the show's player plays
// it: a row lasts speed ticks of 2.5 / tempo seconds (in whole samples at
// 44100 Hz), from the header's speed and tempo or the rows' own Fxx, and a
// note delay EDx starts a note x ticks into its row.

#include "Xm_Writer.h"

#include <string>
#include <vector>

struct Drum_Note {
    int order;
    int row;
    std::string instrument;
    double seconds;  // from the module's start
};

// The notes of the instruments named kick, snare, clap, closed hat, open
// hat, crash, tom or rim, in the order they sound. Refuses (invalid_argument)
// a module whose rows jump, loop or wait (Bxx, Dxx, E6x, EEx), whose order of
// play this timing does not follow.
std::vector<Drum_Note> Drum_Notes(const Xm_Module& module);

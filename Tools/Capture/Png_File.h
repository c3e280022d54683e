#pragma once

#include "Output_File.h"

#include <cstdint>

// Writes a picture of blue, green, red, alpha bytes as an RGB PNG (the demo's
// alpha carries no meaning) into a file the caller then commits; throws with
// the file's name on failure.
void Write_Png(Output_File& file, const uint8_t* pixels, int width, int height, int pitch);

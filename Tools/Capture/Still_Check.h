#pragma once

// Stills checked against the show before it is played: a moment the show
// never reaches is a wrong command line, found before any work is done.

#include "Capture_Options.h"

// Throws Usage_Error for a still after the show's end or after the last of
// --frames, or before --from. The show's length is read from the module with libopenmpt; a
// module that cannot be read is left for the show itself to report.
void Check_Stills_In_Show(const Capture_Options& options);

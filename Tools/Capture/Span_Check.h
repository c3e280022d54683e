#pragma once

// What a capture is to write, checked against the show before it is played:
// a start the show never reaches, or a still outside the frames written, is
// a wrong command line, found before any work is done.

#include "Capture_Options.h"

// Throws Usage_Error for a --from row the show never plays, and for a still
// after the show's end or after the last of --frames, or before --from. The
// show is read from the module with libopenmpt; a module that cannot be read
// is left for the show itself to report.
void Check_Span_In_Show(const Capture_Options& options);

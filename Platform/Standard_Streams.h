#pragma once

// The player's standard streams under a hostile start: descriptors 0, 1 and
// 2 closed by whoever started it would be taken by the next files opened
// (the X connection among them), so a message would be written into those;
// and a terminal, pipe or file that stops taking text must never stop the
// show or kill it.

#include <cstdio>
#include <string>

namespace Platform {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed.
void Open_Closed_Standard_Streams();

// Writes `text` to `stream`'s descriptor in one write when it takes it at
// once, and drops it otherwise; false when dropped or cut short. A reader
// that has gone away raises no SIGPIPE.
bool Write_Without_Waiting(std::FILE* stream, const std::string& text);

}

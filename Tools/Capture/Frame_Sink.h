#pragma once

#include "Show_Capture.h"

// One destination of the captured show. Once the show has ended normally,
// finish() completes the output under a name of its own, and commit(), the
// step that cannot wait on anything, gives it its path; a sink destroyed
// before that leaves no output.
class Frame_Sink {
public:
    virtual ~Frame_Sink() = default;
    virtual void frame(const Shown_Frame& frame) = 0;
    virtual void finish() = 0;
    virtual void commit() {}
};

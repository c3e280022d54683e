#pragma once

// The photosensitivity warning the player gives before the show: on the
// terminal when it starts, and over the letterbox picture until a key is
// pressed or a while has passed, naming the gentle mode and how to start it.
// The times are those of the spans the capture's flash analysis
// (zizo-capture --flashes) finds failing.

namespace Platform {

extern const char* const Flash_Warning_Text;

// In the overlay font's capitals, one line each, ending with a null.
extern const char* const Flash_Warning_Lines[];

constexpr unsigned Flash_Warning_Milliseconds = 10000;

}

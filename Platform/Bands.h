#pragma once

// Work split into bands that run side by side, one thread each. One thread
// (the caller's alone) until told otherwise.

#include <functional>

namespace Platform {

void Set_Band_Threads(int threads);
int Band_Threads();

// Calls work(first, last) on bands that together cover 0 to count - 1 once,
// the first band on the caller's thread, and returns when all are done.
void Run_In_Bands(int count, const std::function<void(int first, int last)>& work);

}

#pragma once

// Work split into bands that run side by side, one thread each, each band as
// large as its thread's speed in the rounds before allows, so that all end
// together. One thread (the caller's alone) until told otherwise.

#include <functional>

namespace Bands {

void Set_Band_Threads(int threads);
int Band_Threads();

// Calls work(first, last) on bands that together cover 0 to count - 1 once,
// the first band on the caller's thread, and returns when all are done.
void Run_In_Bands(int count, const std::function<void(int first, int last)>& work);

// Work set aside while bands go on: a helper does it a step at a time when
// it has no band to draw; step() says whether more is left. Without helpers
// it waits for the finish. One piece of work aside at a time.
void Start_Aside(std::function<bool()> step);
// Returns when the work aside is done, doing what is left on the caller's
// thread.
void Finish_Aside();

}

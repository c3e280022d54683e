#pragma once

// The signals that stop a capture: Ctrl-C, a kill, and a closed terminal or
// ssh session. Each only notes that it came; the frame loop and every wait
// on ffmpeg look, so that whatever was unfinished is removed on the way out.

// Installs the handlers for SIGINT, SIGTERM and SIGHUP.
void Catch_Stop_Signals();

// The stop signal that came, or 0.
int Stop_Signal();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* Stop_Signal_Name(int number);

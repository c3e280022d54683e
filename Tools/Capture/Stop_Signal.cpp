/*
 * Records which stop signal arrived, for the rest of the capture to poll. The handler only stores
 * the number in a volatile sig_atomic_t, and a later signal overwrites an earlier one.
 */
#include "Stop_Signal.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t s_stop_signal = 0;

void On_Stop_Signal(int number) { s_stop_signal = number; }

}

void Catch_Stop_Signals() {
    // Without SA_RESTART, so that a wait in poll or waitpid returns at once.
    struct sigaction action {};
    action.sa_handler = On_Stop_Signal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
}

int Stop_Signal() { return s_stop_signal; }

const char* Stop_Signal_Name(int number) {
    switch (number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "SIGHUP";
    }
}

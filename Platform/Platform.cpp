/*
 * Keeps the chosen backend in one pointer and gives the base classes their defaults: an ignored
 * overlay, and a sound that hands over no player, reports sample 0 and is never lost.
 */
#include "Platform.h"

#include "Module_Player.h"

#include <cstdio>
#include <cstdlib>

namespace Platform {

namespace {

Backend* s_backend = nullptr;

}

Display::~Display() {}
Sound::~Sound() {}
Backend::~Backend() {}

void Display::set_overlay(const uint32_t*, int, int, int, int) {}

std::unique_ptr<Module_Player> Sound::release_player() { return nullptr; }

void Sound::adopt_player(std::unique_ptr<Module_Player>&&) {}

uint64_t Sound::heard_sample() { return 0; }

bool Sound::output_lost() { return false; }

void Use_Backend(Backend* backend) { s_backend = backend; }

Backend& Current_Backend() {
    // Aborts instead of returning a reference through null when Use_Backend was not called first.
    if (!s_backend) {
        std::fprintf(stderr, "zizo: no platform backend was chosen before the demo started\n");
        std::abort();
    }
    return *s_backend;
}

}

#include "Add_Grey.h"

#include "Colour.h"

void Add_Grey_Reference(uint32_t* pixels, const uint8_t* grey, size_t count) {
    for (size_t i = 0; i < count; ++i)
        pixels[i] = Add_Saturate(pixels[i], uint32_t(grey[i]) * 0x010101u);
}

void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count) {
    Add_Grey(pixels, grey, count, Chosen_Vector_Path());
}

// The compiler already runs the plain loop four pixels at a time, so only
// the wider vectors gain on it; the tail is the plain loop's.
void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count, Vector_Path path) {
    const size_t done = path == Vector_Path::Plain ? 0 : Add_Grey_Vector(pixels, grey, count, path);
    Add_Grey_Reference(pixels + done, grey + done, count - done);
}

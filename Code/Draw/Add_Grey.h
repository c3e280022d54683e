#pragma once

#include "Vector_Path.h"

#include <cstddef>
#include <cstdint>

// Adds count grey bytes g to pixels as the colours g * 0x010101, through
// Add_Saturate, pixel by pixel.
void Add_Grey_Reference(uint32_t* pixels, const uint8_t* grey, size_t count);

// The same bytes on the chosen path, or on the one given.
void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count);
void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count, Vector_Path path);

// The vectors' share: the whole vectors from the start, how many pixels
// they took (Add_Grey_Vector.cpp).
size_t Add_Grey_Vector(uint32_t* pixels, const uint8_t* grey, size_t count, Vector_Path path);

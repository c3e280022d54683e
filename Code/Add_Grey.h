#pragma once

#include <cstddef>
#include <cstdint>

// Adds count grey bytes g to pixels as the colours g * 0x010101, through
// Add_Saturate, pixel by pixel.
void Add_Grey_Reference(uint32_t* pixels, const uint8_t* grey, size_t count);

// The same bytes, several pixels at a time.
void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count);

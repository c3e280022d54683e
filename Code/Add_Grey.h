#pragma once

#include <cstddef>
#include <cstdint>

// Adds count grey bytes g to pixels as the colours g * 0x010101, through
// Add_Saturate, pixel by pixel.
void Add_Grey_Reference(uint32_t* pixels, const uint8_t* grey, size_t count);

// The same bytes with the widest vectors the processor has.
void Add_Grey(uint32_t* pixels, const uint8_t* grey, size_t count);

// Each width, for checking each; only where the processor has it
// (Vector_Support.h).
void Add_Grey_Avx2(uint32_t* pixels, const uint8_t* grey, size_t count);
void Add_Grey_Avx512(uint32_t* pixels, const uint8_t* grey, size_t count);

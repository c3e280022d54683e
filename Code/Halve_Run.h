#pragma once

#include <cstddef>
#include <cstdint>

// Halves every colour channel of count pixels; alpha 0xFF stays 0xFF, as an
// arithmetic shift of the pixel would keep it. Pixel by pixel.
void Halve_Run_Reference(uint32_t* pixels, size_t count);

// The same bytes sixteen pixels at a time where the processor has AVX-512
// (Vector_Support.h), a short run in one masked step.
void Halve_Run(uint32_t* pixels, size_t count);

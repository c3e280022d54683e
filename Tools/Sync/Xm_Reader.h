#pragma once

// Reads back what the sync check needs of an XM file: the header's speed,
// tempo and order list, every pattern cell, and the instruments' names
// (their samples are skipped).

#include "Xm_Writer.h"

// Throws std::invalid_argument when the bytes are not such a file.
Xm_Module Read_Xm(const std::vector<uint8_t>& bytes);

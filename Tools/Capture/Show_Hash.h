#pragma once

// 64-bit fingerprints of frames and sound for the show's record. Every step
// is invertible in the word it takes in, so changing any one pixel or sample
// always changes the hash; four lanes keep the multiplies from queueing.

#include <cstddef>
#include <cstdint>

class Show_Hash {
public:
    // Takes bytes in any pieces: the hash depends only on the bytes in order.
    void add(const uint8_t* bytes, size_t count);
    uint64_t value() const;

private:
    void add_word(uint64_t word);

    uint64_t m_lanes[4] = {0x243f6a8885a308d3ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull,
                           0x082efa98ec4e6c89ull};
    uint64_t m_words = 0;
    uint8_t m_tail[8] = {};
    size_t m_tail_size = 0;
};

// The 640x480 picture of a frame, row by row, without the rows' padding.
uint64_t Hash_Frame(const uint8_t* pixels, int width, int height, int pitch);

/*
 * Splits the byte stream into 8-byte words that go to four lanes in turn, keeping a partial word
 * in m_tail between calls. value folds the total length, the zero-padded tail and each lane
 * through Mix, and does not change the state.
 */
#include "Show_Hash.h"

#include <cstring>

namespace {

uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    return x ^ (x >> 33);
}

}

void Show_Hash::add_word(uint64_t word) {
    // Word n goes to lane n mod 4.
    uint64_t& lane = m_lanes[m_words++ & 3];
    lane = (lane ^ word) * 0x100000001b3ull;
}

void Show_Hash::add(const uint8_t* bytes, size_t count) {
    // Bytes first complete a word left over from the last call, so adding 5 bytes and then 3
    // hashes the same as adding all 8 at once.
    while (count > 0 && m_tail_size > 0) {
        m_tail[m_tail_size++] = *bytes++;
        --count;
        if (m_tail_size == 8) {
            uint64_t word;
            std::memcpy(&word, m_tail, 8);
            add_word(word);
            m_tail_size = 0;
        }
    }
    if (count == 0)
        return;
    for (; count >= 8; bytes += 8, count -= 8) {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        add_word(word);
    }
    std::memcpy(m_tail, bytes, count);
    m_tail_size = count;
}

uint64_t Show_Hash::value() const {
    // The length goes in too, so that trailing zero bytes count.
    uint64_t tail = 0;
    std::memcpy(&tail, m_tail, m_tail_size);
    uint64_t hash = Mix(m_words * 8 + m_tail_size);
    hash = Mix(hash ^ tail);
    for (uint64_t lane : m_lanes)
        hash = Mix(hash ^ lane);
    return hash;
}

uint64_t Hash_Frame(const uint8_t* pixels, int width, int height, int pitch) {
    Show_Hash hash;
    for (int y = 0; y < height; ++y)
        hash.add(pixels + ptrdiff_t(y) * pitch, size_t(width) * 4);
    return hash.value();
}

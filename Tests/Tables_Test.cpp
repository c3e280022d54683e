/*
 * Checks the shade and mul lookup tables entry by entry against their formulas, checks
 * Add_Saturate against a per-channel restatement of its rule, and pins the first values Rand
 * returns.
 */
#include "Colour.h"
#include "Lookup_Table.h"
#include "Random.h"

#include <gtest/gtest.h>

namespace {

// Both tables are read raw at row times 256 plus value, with no bounds check; the shade table has
// 512 rows, the mul table 256.
int Shade(int level, int value) { return s_shade_table->m_data[level * 256 + value]; }
int Mul(int weight, int value) { return s_mul_table->m_data[weight * 256 + value]; }

// The add stated channel by channel.
uint32_t Add_By_Channel(uint32_t a, uint32_t b) {
    // Alpha is forced to FF. Green and red drop their lowest bit, which takes the carry out of the
    // channel below instead. So 0x000000FF + 0x00000001 gives blue 255 with carry 1, then green
    // 0|1, making 0xFF0001FF. Red's own carry is dropped.
    uint32_t result = 0xFF000000;
    uint32_t carry_in = 0;
    const uint32_t masks[3] = {0xFF, 0xFE, 0xFE}; // blue, green, red
    for (int channel = 0; channel < 3; ++channel) {
        int shift = 8 * channel;
        uint32_t sum = ((a >> shift) & masks[channel]) + ((b >> shift) & masks[channel]);
        uint32_t value = sum > 255 ? 255 : sum;
        result |= (value | carry_in) << shift;
        carry_in = sum > 255 ? 1 : 0;
    }
    return result;
}

}

TEST(Tables, ShadeAndMulEntries) {
    for (int j = 0; j < 256; ++j) {
        EXPECT_EQ(Shade(256, j), j);
        EXPECT_EQ(Mul(0, j), 0);
        EXPECT_EQ(Mul(j, 0), 0);
    }
    EXPECT_EQ(Shade(255, 255), 254);
    // Rows 256 to 511 lighten towards 255: row 511 on 0 gives 0 + 255 * 255 / 256 = 254.
    EXPECT_EQ(Shade(511, 0), 254);
    EXPECT_EQ(Shade(511, 255), 255);
    EXPECT_EQ(Shade(0, 200), 0);
    EXPECT_EQ(Shade(384, 100), 100 + (128 * 155 >> 8));
    EXPECT_EQ(Mul(255, 255), 254);
    EXPECT_EQ(Mul(128, 200), 100);
    EXPECT_EQ(Mul(17, 93), 17 * 93 >> 8);
    EXPECT_EQ(s_shade_table->rows(), 512);
    EXPECT_EQ(s_mul_table->rows(), 256);
}

// Every entry, from the two formulas: products truncated, never rounded.
TEST(Tables, EveryEntryFollowsItsFormula) {
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            ASSERT_EQ(Mul(i, j), i * j / 256) << i << "," << j;
            ASSERT_EQ(Shade(i, j), i * j / 256) << i << "," << j;
            ASSERT_EQ(Shade(256 + i, j), j + i * (255 - j) / 256) << 256 + i << "," << j;
        }
}

TEST(Add_Saturate, MatchesThePerChannelRule) {
    const uint32_t cases[][2] = {
        {0x00000000, 0x00000000}, {0x00FFFFFF, 0x00FFFFFF}, {0x00010101, 0x00010101},
        {0x00808080, 0x00808080}, {0x000000FF, 0x00000001}, {0x0000FF00, 0x00000200},
        {0x00FF0000, 0x00020000}, {0x7F123456, 0x80FEDCBA}, {0xFF7F7F7F, 0x00808080},
        {0x00FE00FF, 0x000200FF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Add_Saturate(c[0], c[1]), Add_By_Channel(c[0], c[1])) << std::hex << c[0] << " + " << c[1];
        EXPECT_EQ(Add_Saturate(c[1], c[0]), Add_Saturate(c[0], c[1]));
    }
    EXPECT_EQ(Add_Saturate(0x00FFFFFF, 0x00FFFFFF), 0xFFFFFFFFu);
    // Green's 03 loses its low bit to become 02, and no carry arrives from blue's 03, giving
    // FF020203.
    EXPECT_EQ(Add_Saturate(0x00030303, 0), 0xFF020203u);
    // A full blue carries into green's lowest bit.
    EXPECT_EQ(Add_Saturate(0x000000FF, 0x00000001), 0xFF0001FFu);
}

TEST(Rand, FollowsTheProgramsSequence) {
    // Rand keeps state across calls, so this sequence assumes nothing in the test process drew
    // from it first.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(Rand(), value);
}

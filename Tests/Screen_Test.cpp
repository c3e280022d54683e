/*
 * Checks that a DDraw_Screen's 32-bit pixel buffer reaches the virtual display of Test_Platform's
 * backend intact. Each test first sets the backend's display_config (a refused 32-bit depth, extra
 * pitch bytes, failing locks or flips) and only then constructs the screen. It then writes through
 * pixels(), calls present() and inspects the display's buffers, flip count and cursor. The two
 * helpers read one word from the front buffer by byte offset, so they follow whatever pitch the
 * backend chose.
 */
#include "Screen.h"
#include "Test_Platform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The offset y * pitch + 2 * x skips each row's padding, and memcpy reads the word without
// assuming alignment, since the pitch need not be a multiple of 2 or 4.
uint16_t Surface_Word16(const Platform::Virtual_Display& display, int x, int y) {
    uint16_t value;
    std::memcpy(&value, display.front_buffer.data() + y * display.pitch + 2 * x, 2);
    return value;
}

uint32_t Surface_Word32(const Platform::Virtual_Display& display, int x, int y) {
    uint32_t value;
    std::memcpy(&value, display.front_buffer.data() + y * display.pitch + 4 * x, 4);
    return value;
}

}

TEST(Screen, SixteenBitDisplayConvertsEveryPixel) {
    Test_Platform platform;
    // Refusing 32 bits forces a 16-bit surface, so present() must convert, and the 6 extra bytes
    // make each row's pitch larger than its 1280 bytes of pixels.
    platform.backend.display_config.refuse_32_bits = true;
    platform.backend.display_config.extra_pitch_bytes = 6;
    DDraw_Screen screen(nullptr, nullptr, 640, 480, 32);
    // The screen still reports 32 bits because conversion happens only when presenting.
    EXPECT_EQ(screen.bits_per_pixel(), 32);
    EXPECT_EQ(screen.bytes_per_pixel(), 4);
    const struct {
        uint32_t pixel;
        uint16_t word;
    } cases[] = {
        {0x00FF0000, 0xF800}, {0x0000FF00, 0x07E0}, {0x000000FF, 0x001F}, {0x00FFFFFF, 0xFFFF},
        {0xFFFF0000, 0xF800}, {0xFF0000FF, 0x001F}, {0xFFFFFFFF, 0xFFFF}, {0x00123456, 0x11AA},
    };
    // The cases fill the last row, one per column. The word keeps the top 5, 6 and 5 bits of red,
    // green and blue, so 0x123456 gives 0x02<<11 | 0x0D<<5 | 0x0A = 0x11AA, and alpha is ignored.
    int x = 0;
    for (const auto& c : cases)
        screen.pixels()[479 * 640 + x++] = c.pixel;
    ASSERT_EQ(screen.present(), 0);
    const Platform::Virtual_Display& display = *platform.backend.display();
    EXPECT_EQ(display.bits, 16);
    x = 0;
    for (const auto& c : cases)
        EXPECT_EQ(Surface_Word16(display, x++, 479), c.word) << std::hex << c.pixel;
    // Every byte past the 1280 pixel bytes of a row must still hold the padding byte, proving the
    // conversion never writes beyond a row.
    for (int y = 0; y < 480; ++y)
        for (int pad = 1280; pad < display.pitch; ++pad)
            ASSERT_EQ(display.front_buffer[y * display.pitch + pad], Platform::Virtual_Display::Padding_Byte);
}

TEST(Screen, ThirtyTwoBitCopyKeepsTheTopByteAndThePadding) {
    Test_Platform platform;
    // With 12 extra bytes the 2560-byte rows sit in a wider pitch, so a single flat copy would
    // misplace every row after the first.
    platform.backend.display_config.extra_pitch_bytes = 12;
    DDraw_Screen screen(nullptr, nullptr, 640, 480, 32);
    screen.pixels()[0] = 0x12345678;
    screen.pixels()[640 * 480 - 1] = 0xFF00FF00;
    ASSERT_EQ(screen.present(), 0);
    const Platform::Virtual_Display& display = *platform.backend.display();
    EXPECT_EQ(Surface_Word32(display, 0, 0), 0x12345678u);
    EXPECT_EQ(Surface_Word32(display, 639, 479), 0xFF00FF00u);
    for (int y = 0; y < 480; ++y)
        for (int pad = 2560; pad < display.pitch; ++pad)
            ASSERT_EQ(display.front_buffer[y * display.pitch + pad], Platform::Virtual_Display::Padding_Byte);
    EXPECT_EQ(display.flips, 1);
    EXPECT_FALSE(platform.backend.cursor_shown);
}

TEST(Screen, BeginFrameModesAndClear) {
    Test_Platform platform;
    DDraw_Screen screen(nullptr, nullptr, 640, 480, 32);
    uint32_t* pixels = screen.pixels();
    for (int i = 0; i < 640 * 480; ++i)
        EXPECT_EQ(pixels[i], 0u) << i;
    pixels[5] = 0xFF808001;
    // Mode 2 halves every byte, alpha included: 0xFF808001 becomes 0x7F404000, and the low bit of
    // 0x01 is lost.
    screen.begin_frame(2);
    EXPECT_EQ(pixels[5], 0x7F404000u);
    // Modes 0, 3 and the out-of-range -1 leave the buffer untouched, while mode 1 zeroes it.
    for (int mode : {0, 3, -1}) {
        screen.begin_frame(mode);
        EXPECT_EQ(pixels[5], 0x7F404000u) << mode;
    }
    screen.begin_frame(1);
    EXPECT_EQ(pixels[5], 0u);
    pixels[640 * 480 - 1] = 0xFFFFFFFF;
    screen.clear();
    EXPECT_EQ(pixels[640 * 480 - 1], 0u);
}

TEST(Screen, AFailedLockCopiesAndFlipsNothing) {
    Test_Platform platform;
    // Only the first lock fails: that present() reports it, copies nothing (the front buffer keeps
    // its padding) and does not flip, while the second call goes through.
    platform.backend.display_config.failing_locks = 1;
    DDraw_Screen screen(nullptr, nullptr, 640, 480, 32);
    screen.pixels()[0] = 0xFFFFFFFF;
    EXPECT_NE(screen.present(), 0);
    const Platform::Virtual_Display& display = *platform.backend.display();
    EXPECT_EQ(display.front_buffer[0], Platform::Virtual_Display::Padding_Byte);
    EXPECT_EQ(display.flips, 0);
    EXPECT_EQ(screen.present(), 0);
    EXPECT_EQ(Surface_Word32(display, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(display.flips, 1);
}

// A refused flip still had the frame copied; present() hands on what the flip
// said.
TEST(Screen, PresentReturnsTheFlipsResult) {
    Test_Platform platform;
    platform.backend.display_config.fail_flips = true;
    DDraw_Screen screen(nullptr, nullptr, 640, 480, 32);
    screen.pixels()[7] = 0xFF102030;
    // The copy into the back buffer happens before the flip, so the pixel is there even though
    // flips stays 0.
    EXPECT_EQ(screen.present(), 1);
    const Platform::Virtual_Display& display = *platform.backend.display();
    uint32_t copied;
    std::memcpy(&copied, display.back_buffer.data() + 4 * 7, 4);
    EXPECT_EQ(copied, 0xFF102030u);
    EXPECT_EQ(display.flips, 0);
    platform.backend.display_config.fail_flips = false;
    EXPECT_EQ(screen.present(), 0);
    EXPECT_EQ(Surface_Word32(display, 7, 0), 0xFF102030u);
    EXPECT_EQ(display.flips, 1);
}

// A flip with nothing drawn since holds the picture: the same frame, its
// overlay laid afresh over it, not over the last overlay nor over an older
// frame; a new frame takes the overlay's place under it.
TEST(Screen, AHeldFlipShowsTheSameFrameWithItsOverlayLaidOnce) {
    Test_Platform platform;
    DDraw_Screen screen(nullptr, nullptr, 640, 480, 32);
    Platform::Virtual_Display& display = *platform.backend.display();
    screen.pixels()[0] = 0xFF000000;
    ASSERT_EQ(screen.present(), 0);
    screen.pixels()[0] = 0xFF808080;
    ASSERT_EQ(screen.present(), 0);
    const uint32_t half_white = 0x80FFFFFF;
    display.set_overlay(&half_white, 1, 1, 0, 0);
    // 0x80 * 0xFF / 255 + 0x80 * 0x7F / 255 = 128 + 63.
    for (int held = 0; held < 3; ++held) {
        // Repeated held flips must give the same blend, because laying the overlay over its own
        // last result would brighten the pixel further each time.
        ASSERT_EQ(display.flip(), 0);
        EXPECT_EQ(Surface_Word32(display, 0, 0), 0xFFBFBFBFu) << "held flip " << held;
    }
    // Clearing the overlay brings back the plain held frame.
    display.set_overlay(nullptr, 0, 0, 0, 0);
    ASSERT_EQ(display.flip(), 0);
    EXPECT_EQ(Surface_Word32(display, 0, 0), 0xFF808080u);
    screen.pixels()[0] = 0xFF202020;
    ASSERT_EQ(screen.present(), 0);
    EXPECT_EQ(Surface_Word32(display, 0, 0), 0xFF202020u);
}

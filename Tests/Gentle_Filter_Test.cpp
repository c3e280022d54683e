#include "Flash_Analysis.h"
#include "Flash_Pictures.h"
#include "Gentle_Filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace Flash_Pictures;

// Each frame as drawn and as the gentle mode shows it.
struct Filtered {
    std::vector<std::vector<uint8_t>> drawn, shown;
};

Filtered Filter(int frames, const Picture& picture) {
    Platform::Gentle_Filter filter(Rate);
    Filtered result;
    for (int frame = 0; frame < frames; ++frame) {
        result.drawn.push_back(Draw(picture, frame));
        result.shown.push_back(result.drawn.back());
        filter.frame(result.shown.back().data(), Width, Height, Width * 4);
    }
    return result;
}

std::vector<Flash_Reading> Analyse(const std::vector<std::vector<uint8_t>>& frames) {
    Flash_Analysis analysis(Rate);
    std::vector<Flash_Reading> readings;
    for (const std::vector<uint8_t>& pixels : frames)
        readings.push_back(analysis.frame(pixels.data(), Width, Height, Width * 4));
    return readings;
}

bool Fails(const std::vector<Flash_Reading>& readings) {
    return std::any_of(readings.begin(), readings.end(), [](const Flash_Reading& reading) {
        return reading.verdict == Flash_Verdict::failure || reading.verdict == Flash_Verdict::extended_failure;
    });
}

// A grey picture of eight levels in squares of 8 pixels, which a flash lights up.
Colour Pattern(int x, int y) {
    const uint8_t level = uint8_t(40 + 20 * ((x / 8 + 3 * (y / 8)) % 8));
    return {level, level, level};
}

TEST(Gentle_Filter, BringsFlashingUnderTheLimits) {
    struct Case {
        const char* what;
        Picture picture;
    };
    std::vector<Colour> fading;
    for (int step = 0; step <= 12; ++step)
        fading.push_back(Grey_Of(1 - step / 12.0));
    const Colour red_grey = Grey_Of(Luminance(Red));
    const Case cases[] = {
        {"10 Hz black and white", Swap(10, Black, White)},
        {"4 Hz black and white", Swap(4, Black, White)},
        {"2.5 Hz black and white, kept up", Swap(2.5, Black, White)},
        {"10 Hz on 30% of the screen", Swap_In_Part(10, 0.30, Black, White)},
        {"10 Hz by 0.15 of luminance", Swap(10, Grey_Of(0.2), Grey_Of(0.35))},
        {"4 flashes a second, each fading out over 12 frames",
         [&](int frame, int, int) { return frame % 15 <= 12 ? fading[size_t(frame % 15)] : Black; }},
        {"10 Hz red and a grey of its luminance", Swap(10, Red, red_grey)},
        {"10 Hz flashes on a picture",
         [](int frame, int x, int y) { return frame / 3 % 2 == 0 ? Pattern(x, y) : White; }},
    };
    for (const Case& test : cases) {
        const Filtered frames = Filter(8 * Rate, test.picture);
        ASSERT_TRUE(Fails(Analyse(frames.drawn))) << test.what << ": the case itself should fail";
        const std::vector<Flash_Reading> readings = Analyse(frames.shown);
        // Not even a warning: at most one flash in any second, of each kind.
        for (size_t frame = 0; frame < readings.size(); ++frame) {
            ASSERT_LE(readings[frame].luminance_transitions, 2) << test.what << ", frame " << frame;
            ASSERT_LE(readings[frame].red_transitions, 2) << test.what << ", frame " << frame;
        }
        // The first swing is shown as drawn.
        EXPECT_EQ(frames.shown[3], frames.drawn[3]) << test.what;
    }
}

TEST(Gentle_Filter, LeavesStillAndSlowPicturesAsTheyAre) {
    struct Case {
        const char* what;
        Picture picture;
    };
    std::vector<Colour> fade;
    for (int frame = 0; frame < 5 * Rate; ++frame)
        fade.push_back(Grey_Of(std::min(1.0, frame / 240.0)));
    const Case cases[] = {
        {"a still picture", [](int, int x, int y) { return Pattern(x, y); }},
        {"stripes moving by", [](int frame, int x, int) { return (x + 6 * frame) / 8 % 2 == 0 ? Black : White; }},
        {"1 Hz black and white: one flash a second", Swap(1, Black, White)},
        {"a fade from black to white over 4 s", [&](int frame, int, int) { return fade[size_t(frame)]; }},
        {"10 Hz by 0.05 of luminance", Swap(10, Grey_Of(0.2), Grey_Of(0.25))},
        {"10 Hz between 0.85 and white", Swap(10, Grey_Of(0.85), White)},
        {"one flash, then the picture",
         [](int frame, int x, int y) { return frame == 30 ? White : Pattern(x, y); }},
    };
    for (const Case& test : cases) {
        const Filtered frames = Filter(5 * Rate, test.picture);
        for (size_t frame = 0; frame < frames.drawn.size(); ++frame)
            ASSERT_EQ(frames.shown[frame], frames.drawn[frame]) << test.what << ", frame " << frame;
    }
}

// Held back, a region still shows its picture: only its light is kept.
TEST(Gentle_Filter, HeldBackThePictureStaysAndItsLightIsKept) {
    const Filtered frames = Filter(2 * Rate, [](int frame, int x, int y) {
        const uint8_t level = uint8_t(Pattern(x, y).red + (frame / 3 % 2 == 0 ? 0 : 60));
        return Colour{level, level, level};
    });
    // Frame 15 is the third flash, the first held back.
    const std::vector<uint8_t>& held = frames.shown[15];
    ASSERT_NE(held, frames.drawn[15]);
    double drawn_light = 0, held_light = 0, calm_light = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const size_t at = (size_t(y) * Width + size_t(x)) * 4;
            // Greys stay grey, and the squares keep their order of light.
            EXPECT_EQ(held[at], held[at + 1]);
            EXPECT_EQ(held[at + 1], held[at + 2]);
            for (int other = 0; other < Width; other += 8) {
                const size_t there = (size_t(y) * Width + size_t(other)) * 4;
                EXPECT_EQ(Pattern(x, y).red < Pattern(other, y).red, held[at] < held[there])
                    << "(" << x << ", " << y << ") and (" << other << ", " << y << ")";
            }
            drawn_light += Luminance({frames.drawn[15][at], frames.drawn[15][at], frames.drawn[15][at]});
            held_light += Luminance({held[at], held[at], held[at]});
            calm_light += Luminance(Pattern(x, y));
        }
    // Its light is the calm picture's, not the flash's.
    EXPECT_NEAR(held_light, calm_light, 0.05 * calm_light);
    EXPECT_GT(drawn_light, calm_light + 0.1 * Width * Height);
}

// A red held back turns towards a grey of the same luminance.
TEST(Gentle_Filter, HeldBackRedTurnsGreyAtTheSameLuminance) {
    const Colour grey = Grey_Of(Luminance(Red));
    const Filtered frames = Filter(2 * Rate, Swap(10, grey, Red));
    const std::vector<uint8_t>& held = frames.shown[15]; // the third swap to red
    const Colour shown{held[2], held[1], held[0]};
    // The guidelines' redness, (R - G - B) x 320 in linear light, is below
    // the 20 that would make a red transition from the grey.
    EXPECT_LT(std::max(0.0, Linear(shown.red) - Linear(shown.green) - Linear(shown.blue)) * 320, 20);
    EXPECT_NEAR(Luminance(shown), Luminance(Red), 0.01);
}

}

#include "Flash_Analysis.h"
#include "Flash_Pictures.h"
#include "Flash_Report.h"
#include "Gentle_Filter.h"
#include "Show_Capture.h"
#include "Show_Position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Flash_Pictures;

std::vector<Flash_Reading> Analyse(int frames, const Picture& picture) {
    Flash_Analysis analysis(Rate);
    std::vector<Flash_Reading> readings;
    for (int frame = 0; frame < frames; ++frame)
        readings.push_back(analysis.frame(Draw(picture, frame).data(), Width, Height, Width * 4));
    return readings;
}

// Frames from `from` up to `to` with that verdict.
int Count(const std::vector<Flash_Reading>& readings, Flash_Verdict verdict, int from = 0, int to = -1) {
    const auto end = to < 0 ? readings.end() : readings.begin() + to;
    return int(std::count_if(readings.begin() + from, end,
                             [&](const Flash_Reading& reading) { return reading.verdict == verdict; }));
}

TEST(Flash_Analysis, FlashesOverMoreThanAQuarterOfTheScreenFailAboveThreeASecond) {
    struct Case {
        const char* what;
        Picture picture;
        bool fails;
    };
    const Colour light_grey = Grey_Of(0.85);
    const Case cases[] = {
        {"10 Hz black and white", Swap(10, Black, White), true},
        {"1 Hz black and white", Swap(1, Black, White), false},
        {"4 Hz black and white (8 transitions a second)", Swap(4, Black, White), true},
        {"3 Hz black and white (6 transitions a second)", Swap(3, Black, White), false},
        {"10 Hz on 16% of the screen", Swap_In_Part(10, 0.16, Black, White), false},
        {"10 Hz on 30% of the screen", Swap_In_Part(10, 0.30, Black, White), true},
        {"stripes moving by: a picture in motion, not a flash",
         [](int frame, int x, int) { return (x + 6 * frame) / 8 % 2 == 0 ? Black : White; }, false},
        {"10 Hz between 0.85 and white: the darker is not below 0.8", Swap(10, light_grey, White), false},
        {"10 Hz by 0.05 of luminance", Swap(10, Grey_Of(0.2), Grey_Of(0.25)), false},
        {"10 Hz by 0.15 of luminance", Swap(10, Grey_Of(0.2), Grey_Of(0.35)), true},
    };
    for (const Case& test : cases) {
        const std::vector<Flash_Reading> readings = Analyse(3 * Rate, test.picture);
        if (test.fails) {
            // From the first second on: every frame once a second has passed.
            EXPECT_EQ(Count(readings, Flash_Verdict::failure, Rate), 2 * Rate) << test.what;
            EXPECT_GT(Count(readings, Flash_Verdict::failure, 0, Rate), 0) << test.what;
        } else {
            EXPECT_EQ(Count(readings, Flash_Verdict::failure), 0) << test.what;
            EXPECT_EQ(Count(readings, Flash_Verdict::extended_failure), 0) << test.what;
        }
    }
}

TEST(Flash_Analysis, TransitionsAreCountedWithinTheLastSecond) {
    const std::vector<Flash_Reading> readings = Analyse(4 * Rate, Swap(10, Black, White));
    // A swap every 3 frames: 20 in every second once the first has passed.
    for (size_t frame = Rate; frame < readings.size(); ++frame)
        ASSERT_EQ(readings[frame].luminance_transitions, 20) << "frame " << frame;
    EXPECT_EQ(readings[3].luminance_transitions, 1);
    EXPECT_DOUBLE_EQ(readings[3].luminance_area, 1.0);
    EXPECT_DOUBLE_EQ(readings[4].luminance_area, 0.0);
    EXPECT_EQ(readings[Rate].red_transitions, 0);
}

TEST(Flash_Analysis, TwoToThreeFlashesASecondFailOnlyWhenKeptUpForFiveSeconds) {
    const std::vector<Flash_Reading> readings = Analyse(8 * Rate, Swap(2.5, Black, White));
    EXPECT_EQ(Count(readings, Flash_Verdict::failure), 0);
    EXPECT_EQ(Count(readings, Flash_Verdict::extended_failure, 0, 5 * Rate), 0);
    EXPECT_GT(Count(readings, Flash_Verdict::warning, 0, 2 * Rate), Rate / 2);
    // From 5 s after the flashing first reached 2 a second, to the end.
    EXPECT_EQ(Count(readings, Flash_Verdict::extended_failure, 6 * Rate), 2 * Rate);
    for (size_t frame = Rate; frame < readings.size(); ++frame)
        ASSERT_EQ(readings[frame].luminance_transitions, 5) << "frame " << frame;

    // Broken off for a second, it starts again from nothing.
    const Picture broken = [](int frame, int x, int y) {
        return frame >= 4 * Rate && frame < 5 * Rate ? Black : Swap(2.5, Black, White)(frame, x, y);
    };
    EXPECT_EQ(Count(Analyse(9 * Rate, broken), Flash_Verdict::extended_failure), 0);
}

TEST(Flash_Analysis, AFlashFadingOutSlowlyStillMakesATransition) {
    // 4 a second: white at once, then down to black by 1/12 of the luminance
    // a frame, less than a transition in any one frame.
    std::vector<Colour> greys;
    for (int step = 0; step <= 12; ++step)
        greys.push_back(Grey_Of(1 - step / 12.0));
    const Picture fading = [&](int frame, int, int) {
        const int step = frame % 15;
        return step <= 12 ? greys[size_t(step)] : Black;
    };
    const std::vector<Flash_Reading> readings = Analyse(3 * Rate, fading);
    EXPECT_EQ(readings[2 * Rate].luminance_transitions, 8);
    EXPECT_EQ(Count(readings, Flash_Verdict::failure, Rate), 2 * Rate);
}

TEST(Flash_Analysis, RedSwappedWithAGreyOfTheSameLuminanceFailsAsRedOnly) {
    const Colour grey = Grey_Of(Luminance(Red));
    ASSERT_LT(std::fabs(Luminance(grey) - Luminance(Red)), 0.01);
    const std::vector<Flash_Reading> readings = Analyse(3 * Rate, Swap(10, Red, grey));
    EXPECT_EQ(Count(readings, Flash_Verdict::failure, Rate), 2 * Rate);
    for (size_t frame = 0; frame < readings.size(); ++frame) {
        ASSERT_EQ(readings[frame].luminance_transitions, 0) << "frame " << frame;
        ASSERT_DOUBLE_EQ(readings[frame].luminance_area, 0.0) << "frame " << frame;
    }
    EXPECT_EQ(readings[2 * Rate].red_transitions, 20);

    // A dark red that is not saturated enough, swapped with black, is no red
    // flash.
    const Colour brownish{200, 120, 100};
    const std::vector<Flash_Reading> brown = Analyse(2 * Rate, Swap(10, Black, brownish));
    EXPECT_EQ(brown[Rate].red_transitions, 0);
    EXPECT_EQ(brown[Rate].luminance_transitions, 20);
}

}

namespace {

std::string Read_Stream(std::FILE* stream) {
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;)
        text += char(c);
    return text;
}

}

// The table has a line per frame; the summary names each failing span by its
// scene, rows and seconds, and each scene's failing time.
TEST(Flash_Report, WritesAFrameALineAndTheFailingSpansByScene) {
    const std::string path = ::testing::TempDir() + "flashes.csv";
    std::FILE* summary = std::tmpfile();
    ASSERT_NE(summary, nullptr);
    Flash_Report report(path, summary);
    std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
    // Two seconds of the tunnel at row 10:N, calm for a second, then swapping
    // black and white at 10 Hz for a second.
    const Picture picture = Swap(10, Black, White);
    for (int index = 0; index < 2 * Rate; ++index) {
        const Colour colour = index < Rate ? Black : picture(index, 0, 0);
        for (size_t at = 0; at < pixels.size(); at += 4)
            pixels[at] = pixels[at + 1] = pixels[at + 2] = colour.red;
        report.frame(Shown_Frame{uint64_t(index), Rate, 10, index / 8, 1, Width, Height, Width * 4, pixels.data(),
                                 nullptr, 0});
    }
    report.finish();
    report.commit();

    std::ifstream table(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(table, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), size_t(2 * Rate + 1));
    EXPECT_EQ(lines[0], "frame,order:row,slot,luminance_area,red_area,luminance_transitions,red_transitions,verdict");
    EXPECT_EQ(lines[1], "0,10:0,1,0.0000,0.0000,0,0,pass");
    // Frame 63 turns white: the first transition, over the whole screen.
    EXPECT_EQ(lines[64], "63,10:7,1,1.0000,0.0000,1,0,pass");
    EXPECT_EQ(lines[2 * Rate], "119,10:14,1,0.0000,0.0000,19,0,failure");

    // The seventh transition, at frame 81 (row 10), starts the failure.
    EXPECT_EQ(Read_Stream(summary),
              "zizo-capture: flashes: failing spans (more than 3 flashes a second, or 2 to 3 kept up for 5 s):\n"
              "  tunnel            10:10-10:14     1.35-   2.00 s   0.65 s\n"
              "zizo-capture: flashes: failing by scene: tunnel 0.65 s (0.00 s extended)\n");
    std::fclose(summary);
}

// The show against an independent, published analysis of the same capture,
// which found failures in the tunnel at 10:27-10:46, 11:22-11:62 and
// 13:53-13:62, in the warped picture at 22:4-22:61 and 23:35-29:30 (without
// a break from 26:8 to 28:8), and none in the wire figure or the drum finale.
// The same run shows the gentle mode: not a frame fails, nor even warns.
TEST(Whole_Show, FlashesFailInTheTunnelAndTheWarpedPictureOnlyAndNowhereGently) {
    struct Span {
        Show_Position from, to;
        int failing = 0;
    };
    Span spans[] = {{{10, 27}, {10, 46}}, {{11, 22}, {11, 62}}, {{13, 53}, {13, 62}}, {{22, 4}, {22, 61}},
                    {{23, 35}, {29, 30}}, {{26, 8}, {28, 8}}};
    int failing_by_slot[4] = {};
    Flash_Analysis analysis(60), gentle_analysis(60);
    Platform::Gentle_Filter gentle(60);
    std::vector<uint8_t> calmed;
    int gentle_failing = 0, gentle_warnings = 0;
    std::string gentle_first; // the first frame that fails or warns, and its row
    const int code = Capture_Show(Capture_Settings{}, [&](const Shown_Frame& frame) {
        calmed.assign(frame.pixels, frame.pixels + size_t(frame.pitch) * size_t(frame.height));
        gentle.frame(calmed.data(), frame.width, frame.height, frame.pitch);
        const Flash_Verdict gentle_verdict =
            gentle_analysis.frame(calmed.data(), frame.width, frame.height, frame.pitch).verdict;
        gentle_failing +=
            gentle_verdict == Flash_Verdict::failure || gentle_verdict == Flash_Verdict::extended_failure;
        gentle_warnings += gentle_verdict == Flash_Verdict::warning;
        if (gentle_first.empty() && gentle_verdict != Flash_Verdict::pass)
            gentle_first =
                "frame " + std::to_string(frame.index) + " at " + Show_Position_Text({frame.order, frame.row});

        const Flash_Reading reading = analysis.frame(frame.pixels, frame.width, frame.height, frame.pitch);
        if (reading.verdict != Flash_Verdict::failure && reading.verdict != Flash_Verdict::extended_failure)
            return;
        ASSERT_GE(frame.slot, 0) << "frame " << frame.index;
        ++failing_by_slot[frame.slot];
        for (Span& span : spans)
            span.failing += At_Or_Past({frame.order, frame.row}, span.from) &&
                            !At_Or_Past({frame.order, frame.row}, {span.to.order, span.to.row + 1});
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(failing_by_slot[0], 0) << "the wire figure";
    EXPECT_EQ(failing_by_slot[3], 0) << "the drum finale";
    for (const Span& span : spans)
        EXPECT_GT(span.failing, 0) << Show_Position_Text(span.from) << "-" << Show_Position_Text(span.to);
    // Most of the long span fails.
    EXPECT_GT(spans[5].failing, 60 * 11 / 2);
    EXPECT_EQ(gentle_failing, 0) << gentle_first;
    EXPECT_EQ(gentle_warnings, 0) << gentle_first;
}

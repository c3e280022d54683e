#pragma once

// Generated flashing pictures for the flash analysis and the gentle mode:
// colours swapped at a rate over the whole screen or a part of it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Flash_Pictures {

constexpr int Rate = 60;
constexpr int Width = 64, Height = 48;

struct Colour {
    uint8_t red, green, blue;
};

inline const Colour Black{0, 0, 0}, White{255, 255, 255}, Red{255, 0, 0};

// An 8-bit sRGB level in linear light, 0 to 1.
inline double Linear(int level) {
    const double c = level / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The guidelines' relative luminance of an 8-bit sRGB colour.
inline double Luminance(Colour colour) {
    return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) + 0.0722 * Linear(colour.blue);
}

// The grey whose luminance is nearest the one asked for.
inline Colour Grey_Of(double luminance) {
    int best = 0;
    for (int level = 1; level < 256; ++level)
        if (std::fabs(Luminance({uint8_t(level), uint8_t(level), uint8_t(level)}) - luminance) <
            std::fabs(Luminance({uint8_t(best), uint8_t(best), uint8_t(best)}) - luminance))
            best = level;
    return {uint8_t(best), uint8_t(best), uint8_t(best)};
}

using Picture = std::function<Colour(int frame, int x, int y)>;

// One frame of the picture as the show's frames are laid out: rows of bytes
// blue, green, red, alpha.
inline std::vector<uint8_t> Draw(const Picture& picture, int frame) {
    std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const Colour colour = picture(frame, x, y);
            uint8_t* pixel = &pixels[(size_t(y) * Width + size_t(x)) * 4];
            pixel[0] = colour.blue;
            pixel[1] = colour.green;
            pixel[2] = colour.red;
            pixel[3] = 0xFF;
        }
    return pixels;
}

// Two colours in turn, each held for half a period.
inline Picture Swap(double hertz, Colour one, Colour other) {
    const int half = int(std::lround(Rate / hertz / 2));
    return [=](int frame, int, int) { return frame / half % 2 == 0 ? one : other; };
}

// The same, inside a centred rectangle covering that share of the screen.
inline Picture Swap_In_Part(double hertz, double share, Colour one, Colour other) {
    const double side = std::sqrt(share);
    const int left = int(std::lround(Width * (1 - side) / 2)), right = Width - left;
    const int top = int(std::lround(Height * (1 - side) / 2)), bottom = Height - top;
    const Picture swap = Swap(hertz, one, other);
    return [=](int frame, int x, int y) {
        return x >= left && x < right && y >= top && y < bottom ? swap(frame, x, y) : Black;
    };
}

}

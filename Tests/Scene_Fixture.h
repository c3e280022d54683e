#pragma once

// What the scene tests share: flat pictures written into a directory of the
// test's own, and the screen, music and clock a scene reads, with the
// music's position scripted.

#include "Draw_Line.h"
#include "Holder.h"
#include "Music.h"
#include "Part.h"
#include "Screen.h"
#include "Test_Platform.h"
#include "Timer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// An uncompressed TGA picture filled with one level: a grey byte, or with 4
// bytes per pixel that byte in blue, green and red.
inline void Write_Flat_Tga(const std::filesystem::path& file, int width, int height, uint8_t level,
                           int bytes_per_pixel = 1) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = bytes_per_pixel == 1 ? 3 : 2;
    bytes[12] = uint8_t(width);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = uint8_t(8 * bytes_per_pixel);
    bytes[17] = 0x20;
    for (long i = 0; i < long(width) * height; ++i)
        for (int b = 0; b < bytes_per_pixel; ++b)
            bytes.push_back(b == 3 ? 0xFF : level);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A fresh directory that is the working directory while it lives.
class Picture_Dir {
public:
    Picture_Dir() : m_previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zizo-scene-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
        std::filesystem::current_path(m_path);
    }
    ~Picture_Dir() {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_path);
    }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

struct Scripted_Platform : Test_Platform {
    Scripted_Platform() { backend.virtual_sound().position_script = [this] { return word; }; }
    uint32_t word = 0;
};

struct Scene_Rig : Scripted_Platform {
    // The music plays this row; position() reports the next one.
    void play(int order, int row) { word = Position_Word(order, row); }
    // position() reports this row (row 0 of order 0 cannot be reported).
    void at(int order, int row) { row > 0 ? play(order, row - 1) : play(order - 1, 63); }
    void clock(uint32_t milliseconds) {
        backend.set_milliseconds(milliseconds);
        timer.update();
    }
    uint32_t pixel(int x, int y) { return screen.pixels()[y * screen.width() + x]; }

    DDraw_Screen screen{nullptr, nullptr, 640, 480, 32};
    Module_Music music{"tekno.xm", nullptr, false};
    MM_Timer timer;
};

// Text i is flat grey 9 * (i + 1), so a pixel of row 0 tells which one is shown.
inline void Write_Texts() {
    const struct {
        char letter;
        int count;
    } groups[] = {{'a', 8}, {'b', 8}, {'c', 10}};
    int index = 0;
    for (const auto& group : groups)
        for (int number = 1; number <= group.count; ++number)
            Write_Flat_Tga("tekstit/" + std::string(1, group.letter) + std::to_string(number) + ".tga", 640, 480,
                           uint8_t(9 * ++index));
}

// FNV-1a over the frame buffer: a short fingerprint of a whole frame.
inline uint64_t Frame_Hash(Screen& screen) {
    uint64_t hash = 0xcbf29ce484222325ull;
    const uint32_t* pixels = screen.pixels();
    for (int i = 0, n = screen.width() * screen.height(); i < n; ++i)
        for (int b = 0; b < 4; ++b) {
            hash ^= (pixels[i] >> (8 * b)) & 0xFF;
            hash *= 0x100000001b3ull;
        }
    return hash;
}

// A 640x480 frame buffer in memory, to draw references into.
class Memory_Screen : public Screen {
public:
    void begin_frame(int) override {}
    int present() override { return 0; }
    uint32_t* pixels() override { return m_pixels.data(); }
    int width() override { return 640; }
    int height() override { return 480; }
    int bits_per_pixel() override { return 32; }
    int bytes_per_pixel() override { return 4; }
    void clear() override { std::fill(m_pixels.begin(), m_pixels.end(), 0u); }

private:
    std::vector<uint32_t> m_pixels = std::vector<uint32_t>(640 * 480, 0u);
};

// The wire figure of the line and drum scenes drawn from its rules: 2 count
// model points of points_type, turned by the phase, joined in pairs with the
// amplitudes of lines_type at the phase (type 0 also scaled, and x 1.6 wide).
inline std::vector<uint32_t> Wire_Figure_Frame(unsigned count, int points_type, int lines_type, float phase,
                                               float scale, uint32_t colour) {
    const double pi = 3.141592f, theta = phase;
    const float s = float(std::sin(14 * theta)), co = float(std::cos(14 * theta));
    std::vector<float> x(2 * count), y(2 * count);
    for (unsigned i = 0; i < 2 * count; ++i) {
        float px, py;
        if (points_type == 0) {
            const float a = float(7 * std::sin(17 * pi * i / count));
            const double b = 7 * std::cos(20 * pi * i / count);
            const double k = 1 + 0.9 * std::sin(3 * std::atan2(double(a), b));
            px = float(a * k), py = float(b * k);
        } else {
            const double t = 2 * pi * i / count;
            const float a = float(7 * std::sin(t));
            const double b = 7 * std::cos(t);
            const double phi = 4 * std::atan2(double(a), b);
            px = float(a * (2 * std::sin(phi) + 3)), py = float(b * (2 * std::cos(phi) + 3));
        }
        x[i] = s * px - co * py;
        y[i] = co * px + s * py;
    }
    float ax, ay, bx, by, wide = 1;
    if (lines_type == 0) {
        ax = float(5 + 9 * std::sin(10 * theta));
        ay = float(ax + 9 * std::cos(9.5 * theta));
        bx = float(ay + 9 * std::sin(13.6 * theta));
        by = float(ax - 9 * std::cos(17 * theta));
        wide = 1.6f;
    } else {
        ax = float(10 + 3 * std::sin(14 * theta));
        ay = float(10 + 5 * std::cos(13.5 * theta));
        bx = float(10 + 6 * std::sin(7.6 * theta));
        by = float(10 - 2 * std::cos(17 * theta));
        scale = 1;
    }
    Memory_Screen screen;
    for (unsigned k = 0; k < count; ++k)
        Draw_Line(&screen, x[2 * k] * scale * ax * wide + 320, y[2 * k] * scale * ay + 240,
                  x[2 * k + 1] * scale * bx * wide + 320, y[2 * k + 1] * scale * by + 240, colour);
    return std::vector<uint32_t>(screen.pixels(), screen.pixels() + 640 * 480);
}

// The share of pixels that differ by more than 2 in a channel (in the bits
// of mask), per pixel lit in the reference: near 0 for the same figure,
// whatever rounding the two took on the way (a line's weights follow its
// position to 1/256 of a pixel); near or above 1 for another. Against a
// black reference: 0 for a black frame, else 1.
inline double Lit_Mismatch(const uint32_t* frame, const std::vector<uint32_t>& reference,
                           uint32_t mask = 0xFFFFFF) {
    size_t lit = 0, differing = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const uint32_t a = frame[i] & mask, b = reference[i] & mask;
        lit += b != 0;
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2) {
                ++differing;
                break;
            }
    }
    return lit ? double(differing) / double(lit) : differing ? 1.0 : 0.0;
}

// The program's generator as its rule states it, for a test to follow the
// values a scene draws: state from 1, times 214013 plus 2531011.
inline int Next_Rand(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return int(state >> 16 & 0x7FFF);
}

// A fixture for one of the wire-figure scenes over its flat pictures, in a
// directory of its own; start() makes the scene once the test has changed
// any picture it needs to.
template <Holder<Part> (*Create)(Screen*, const Scene_Params*), void (*Write_Pictures)()>
class Wire_Scene_Test : public testing::Test {
protected:
    Wire_Scene_Test() { Write_Pictures(); }
    void start(const Scene_Params& params) {
        m_params = params;
        scene = Create(&rig.screen, &m_params);
    }

    Picture_Dir dir;
    Scene_Rig rig;
    Holder<Part> scene;

private:
    Scene_Params m_params{};
};

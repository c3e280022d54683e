#pragma once

// What the scene fuzz targets share: the input stands in for one picture of
// a scene, built over the virtual backend inside a directory of its own in
// which every other picture the scene loads is a small valid one, and drawn
// at a moment it shows that picture. A refused picture is a fine outcome.

#include "Fuzz_Pictures.h"
#include "Music.h"
#include "Screen.h"
#include "Test_Platform.h"
#include "Throw_Assertion.h"
#include "Timer.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using Picture_Files = std::vector<std::pair<std::string, Bytes>>;

struct Stage_Platform : Test_Platform {
    explicit Stage_Platform(const Picture_Files& pictures) {
        backend.virtual_sound().position_script = [this] { return word; };
        std::filesystem::current_path(directory.path);
        for (const auto& [name, bytes] : pictures)
            Write_File(name, bytes);
    }
    Temp_Dir directory;
    uint32_t word = 0;
};

struct Scene_Stage : Stage_Platform {
    Scene_Stage(int width, int height, const Picture_Files& pictures)
        : Stage_Platform(pictures), screen(nullptr, nullptr, width, height, 32) {}

    void put(const char* file, const uint8_t* data, size_t size) { Write_File(file, Bytes(data, data + size)); }
    // position() reports this row.
    void at(int order, int row) { word = row > 0 ? Position_Word(order, row - 1) : Position_Word(order - 1, 63); }
    void clock(uint32_t milliseconds) {
        backend.set_milliseconds(milliseconds);
        timer.update();
    }

    DDraw_Screen screen;
    Module_Music music{"tekno.xm", nullptr, false};
    MM_Timer timer;
};

/*
 * Describes a loaded picture's size and pixel depth in text for checks that fail or only warn.
 * Require_Picture throws through Throw_Assertion only when its condition is false, and
 * Note_Picture only prints. Require_Grid_Texture applies both to a grid texture: it fails on depth
 * or width and only notes the height.
 */
#include "Picture_Check.h"

#include "Throw_Assertion.h"

#include <cstdio>
#include <string>

namespace {

// Reads as, for example, "256 x 128 with 4 bytes per pixel", with "byte" for a depth of one.
std::string Description(Texture* picture) {
    const int bytes = picture->bytes_per_pixel();
    return std::to_string(picture->width()) + " x " + std::to_string(picture->height()) + " with " +
           std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + " per pixel";
}

// 8 & 7 is 0 and 6 & 5 is 4; the value > 0 test keeps out 0, which would otherwise pass because 0
// & -1 is 0.
bool Is_Power_Of_Two(int value) { return value > 0 && (value & (value - 1)) == 0; }

}

void Require_Picture(bool usable, const char* check, const char* file_name, Texture* picture, const char* need,
                     const char* source_file) {
    if (usable)
        return;
    const std::string message =
        std::string("cannot use the picture ") + file_name + ": it is " + Description(picture) + "; " + need;
    QEV_Lib::Throw_Assertion(check, message.c_str(), source_file, 0);
}

void Note_Picture(const char* file_name, Texture* picture, const char* what_is_shown) {
    std::fprintf(stderr, "zizo: %s is %s: %s\n", file_name, Description(picture).c_str(), what_is_shown);
}

void Require_Grid_Texture(const char* file_name, Texture* texture, const char* source_file) {
    Require_Picture(texture->bytes_per_pixel() == 4, "bytes_per_pixel() == 4", file_name, texture,
                    "the grid needs 4 bytes per pixel", source_file);
    Require_Picture(Is_Power_Of_Two(texture->width()) && texture->width() <= 1024,
                    "width() is a power of two up to 1024", file_name, texture,
                    "the grid needs a width that is a power of two from 1 to 1024", source_file);
    if (!Is_Power_Of_Two(texture->height()))
        Note_Picture(file_name, texture, "its height is not a power of two, so the grid shows its rows out of order");
}

#pragma once

// Small valid pictures for the fuzz targets' seeds and stages.

#include "Test_Pictures.h"

// A grey TGA picture with its origin at the top left.
inline Bytes Grey_Tga(int width, int height, uint8_t level) {
    return Tga_Bytes({.image_type = 3, .width = int16_t(width), .height = int16_t(height), .pixel_depth = 8},
                     0, Bytes(size_t(width) * height, level));
}

inline Bytes Flat_Jpeg(int width, int height) {
    return Jpeg_Bytes({.width = width, .height = height, .pixel = [](int x, int y, JSAMPLE* s) {
                           s[0] = JSAMPLE(x * 8), s[1] = JSAMPLE(y * 8), s[2] = 200;
                       }});
}

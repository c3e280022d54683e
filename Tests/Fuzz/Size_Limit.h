#pragma once

// What the picture headers claim, read before a fuzz input is loaded. A
// picture of more than a few thousand pixels takes no path a small one does
// not, yet allocating and filling it would cost a fuzz run thousands of
// times as much; such inputs are passed over. Claims past the loaders' own
// 64 MiB limit stay in: their refusal is cheap and is a path of its own.

#include "Scramble_Key.h"

#include <cstddef>
#include <cstdint>

constexpr long long Fuzz_Pixel_Bytes = 64 * 1024;
constexpr long long Loader_Pixel_Bytes = 64LL * 1024 * 1024;

inline bool Worth_Loading(long long pixel_bytes) {
    return pixel_bytes <= Fuzz_Pixel_Bytes || pixel_bytes > Loader_Pixel_Bytes;
}

inline bool Tga_Worth_Loading(const uint8_t* data, size_t size) {
    if (size < 18)
        return true;
    const int width = int16_t(data[12] | data[13] << 8);
    const int height = int16_t(data[14] | data[15] << 8);
    return Worth_Loading(1LL * width * height * ((data[16] + 7) / 8));
}

// Every start-of-frame marker in the file, descrambled as the loader would,
// is checked: a stray one in other data only makes the check stricter.
inline bool Jpeg_Worth_Loading(const uint8_t* data, size_t size) {
    const bool scrambled = size > 0 && data[0] != 0xFF;
    auto byte = [&](size_t n) {
        return scrambled ? uint8_t(data[n] ^ uint8_t(Scramble_Key_Start + n * Scramble_Key_Step)) : data[n];
    };
    for (size_t n = 0; n + 9 <= size; ++n) {
        const uint8_t marker = byte(n + 1);
        if (byte(n) != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
            continue;
        const long long height = byte(n + 5) << 8 | byte(n + 6);
        const long long width = byte(n + 7) << 8 | byte(n + 8);
        if (!Worth_Loading(4 * width * height))
            return false;
    }
    return true;
}

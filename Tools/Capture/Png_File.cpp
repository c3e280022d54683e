/*
 * Encodes a picture to PNG in memory with libpng, and only then writes the bytes to the output's
 * stream, so a failed encode leaves the file untouched. Rows are read pitch bytes apart, each as
 * width groups of blue, green, red and a fourth byte. Write_Png throws with the file's path when
 * encoding fails or fwrite writes fewer bytes than were encoded.
 */
#include "Png_File.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

void Append(png_structp png, png_bytep data, size_t length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void Flush(png_structp) {}

// libpng reports errors by longjmp, so nothing with a destructor lives in
// this frame; the encoded bytes go to the caller's buffer.
bool Encode(std::vector<uint8_t>* out, const uint8_t* pixels, int width, int height, int pitch) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // On any libpng error, control comes back here by longjmp, and both structures are freed
    // before failure is reported.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, Flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // These transforms apply to the rows handed in: bgr swaps each pixel to red, green, blue, and
    // the filler setting drops the fourth byte of each.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + size_t(y) * size_t(pitch));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}

void Write_Png(Output_File& file, const uint8_t* pixels, int width, int height, int pitch) {
    std::vector<uint8_t> bytes;
    if (!Encode(&bytes, pixels, width, height, pitch))
        throw std::runtime_error("cannot encode the PNG picture " + file.path());
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
        throw std::runtime_error("cannot write " + file.path() + ": " + std::strerror(errno));
}

// Writes the starting corpus of every fuzz target into DIR/<target>: small
// pictures of every kind the loaders read, pictures of the sizes the scene
// targets' screens take, and command lines of the capture.

#include "Fuzz_Pictures.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    // Anything but exactly one argument prints the usage and exits with 2, before anything is
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zizo-fuzz-seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Sixteen distinct byte values, so that each byte of the raw32 seed's pixel data can be told
    // apart.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // In rle32, 0x83 is a run packet repeating one 4-byte pixel 4 times and 0x01 a raw packet of 2
    // pixels, 6 pixels for the 3x2 picture; in mapped, 2 + 6 matches its two ID bytes plus two
    // 24-bit colour-map entries of three bytes each.
    const struct {
        const char* name;
        Bytes file;
    } tga[] = {
        {"raw32", Tga_Bytes({.width = 2, .height = 2, .descriptor = 8}, 0, pixels)},
        {"rle32", Tga_Bytes({.image_type = 10, .width = 3, .height = 2}, 0, {0x83, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 9, 10, 11, 12})},
        {"grey", Tga_Bytes({.image_type = 3, .width = 4, .height = 2, .pixel_depth = 8, .descriptor = 24}, 0, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"mapped", Tga_Bytes({.id_length = 2, .colour_map_type = 1, .image_type = 9, .colour_map_length = 2,
                              .colour_map_entry_size = 24, .width = 4, .pixel_depth = 8},
                             2 + 6, {0x81, 1, 0x01, 0, 1})},
        {"rgb24", Tga_Bytes({.width = 2, .pixel_depth = 24, .descriptor = 0}, 0, {1, 2, 3, 4, 5, 6})},
        {"rgb16", Tga_Bytes({.image_type = 10, .width = 2, .pixel_depth = 16}, 0, {0x81, 1, 2})},
        {"empty", Tga_Bytes({.image_type = 0, .width = 3, .height = 3}, 0, {})},
    };
    // Each TGA seed goes to DIR/tga/<name>.
    for (const auto& seed : tga)
        Write_File(dir / "tga" / seed.name, seed.file);

    // For the 16x16 picture x * 16 reaches at most 240, so no sample wraps; grey's x * y reaches 8
    // * 6 = 48 at 9x7.
    auto colour = [](int x, int y, JSAMPLE* s) { s[0] = JSAMPLE(x * 16), s[1] = JSAMPLE(y * 16), s[2] = 128; };
    auto grey = [](int x, int y, JSAMPLE* s) { s[0] = JSAMPLE(x * y); };
    Bytes rgb = Jpeg_Bytes({.width = 16, .height = 16, .pixel = colour, .quality = 75});
    Write_File(dir / "jpeg" / "rgb", rgb);
    // Its first byte is no longer 0xFF, which Jpeg_Worth_Loading takes as a scrambled file.
    Write_File(dir / "jpeg" / "scrambled", Scrambled(rgb));
    Write_File(dir / "jpeg" / "grey", Jpeg_Bytes({.width = 9, .height = 7, .colour_space = JCS_GRAYSCALE, .pixel = grey}));
    Write_File(dir / "jpeg" / "marker", Jpeg_Bytes({.width = 8, .height = 8, .pixel = colour, .marker_bytes = 40}));

    // The drum target's screen is 64x80 (pictures from row 60), the text
    // target's 64x48.
    Write_File(dir / "drum" / "fits", Grey_Tga(64, 20, 50));
    // The drum picture is laid on from row 60 of an 80-row screen, so 20 rows fit and these 30 run
    // past the bottom.
    Write_File(dir / "drum" / "tall", Grey_Tga(64, 30, 50));
    // At 24 bits, 64 x 2 pixels take 64 * 2 * 3 = 384 bytes.
    Write_File(dir / "drum" / "colour", Tga_Bytes({.width = 64, .height = 2, .pixel_depth = 24}, 0, Bytes(384, 7)));
    Write_File(dir / "text" / "fits", Grey_Tga(64, 48, 50));
    // One row short of the 48-row text screen.
    Write_File(dir / "text" / "short", Grey_Tga(64, 47, 50));
    // 0xFF is a run of 128 pixels and 0x81 a run of 2, far fewer than the 64 * 48 = 3072 the
    // header claims.
    Write_File(dir / "text" / "rle", Tga_Bytes({.image_type = 11, .width = 64, .height = 48, .pixel_depth = 8}, 0,
                                                 {0xFF, 1, 0x81, 2, 3}));
    // The grid target's screen is one 16x16 cell; these seeds are wide, narrow and odd against it.
    Write_File(dir / "grid" / "square", Flat_Jpeg(16, 16));
    Write_File(dir / "grid" / "wide", Flat_Jpeg(32, 8));
    Write_File(dir / "grid" / "odd", Flat_Jpeg(24, 16));
    Write_File(dir / "grid" / "scrambled", Scrambled(Flat_Jpeg(8, 8)));
    Write_File(dir / "closing" / "narrow", Flat_Jpeg(32, 24));
    Write_File(dir / "closing" / "grey", Jpeg_Bytes({.width = 9, .height = 7, .colour_space = JCS_GRAYSCALE, .pixel = grey}));
    Write_File(dir / "closing" / "scrambled", Scrambled(Flat_Jpeg(16, 16)));

    using namespace std::string_view_literals;
    // Arguments are separated by zero bytes.
    const std::string_view command_lines[] = {
        "--null"sv,
        "--frames\0" "100\0--null"sv,
        "--y4m\0a.y4m\0--wav\0a.wav\0--fps\0" "30\0--scale\0" "1"sv,
        "--still\0" "12.5\0--still-at\0" "22:0\0--still-dir\0d"sv,
        "show.mp4\0--sheet\0s.png\0--data\0d"sv,
        "--help"sv,
        "--still-at\0" "5:64\0--frames\0-1"sv,
        "--still\0nan\0--fps\0" "99999999999999999999"sv,
    };
    // Option seeds are named 0, 1, 2 and so on, in order; each adjacent-literal split, as in "\0"
    // "100", stops a digit from joining the zero into an octal escape.
    int n = 0;
    // The sv literals keep their embedded zero bytes, which a plain C string would end at.
    for (std::string_view line : command_lines)
        Write_File(dir / "options" / std::to_string(n++), Bytes(line.begin(), line.end()));
    return 0;
}

/*
 * Exercises Load_Tga and Load_Jpeg by writing hand-built files into a temporary directory, loading
 * them and comparing width, height, bytes per pixel and raw pixel bytes. Refusals arrive as
 * QEV_Lib::Assertion_Failure, which Failure_Of turns into its message so each case can check the
 * file name, the reason and the failed expression. The JPEG cases also capture stderr around each
 * load, because a warning must appear as exactly one line and everything else must print nothing.
 */
#include "Test_Pictures.h"
#include "Texture.h"
#include "Throw_Assertion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Copies width * height * bytes_per_pixel bytes from the start of the pixels, so it assumes packed
// rows with no padding; the size_t cast widens before multiplying.
Bytes Texture_Bytes(Texture* texture) {
    const uint8_t* p = texture->pixels();
    return Bytes(p, p + size_t(texture->width()) * texture->height() * texture->bytes_per_pixel());
}

// Loads the file and returns the failure's text, or "" when it loaded; the
// failed check goes to check.
std::string Failure_Of(Holder<Texture> (*load)(const char*), const std::string& file, Holder<Texture>* texture,
                       std::string* check = nullptr) {
    // Only Assertion_Failure is caught; any other exception escapes to the test. On success check
    // is left untouched.
    try {
        *texture = load(file.c_str());
        return "";
    } catch (const QEV_Lib::Assertion_Failure& failure) {
        // Every refusal must be reported from Texture and must quote the file path.
        EXPECT_EQ(failure.m_file, "Texture");
        EXPECT_NE(failure.m_message.find(file), std::string::npos) << failure.m_message;
        if (check)
            *check = failure.m_expression;
        return failure.m_message;
    }
}

// Four distinct 32-bit pixels, bytes blue, green, red, alpha.
const Bytes P = {0x01, 0x02, 0x03, 0x80};
// No byte repeats across the four pixels, alpha included, so a swapped row, column or channel
// shows in the compared bytes.
const Bytes Q = {0x11, 0x12, 0x13, 0x90};
const Bytes R = {0x21, 0x22, 0x23, 0xA0};
const Bytes S = {0x31, 0x32, 0x33, 0xFF};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}

TEST(Load_Tga, Cases) {
    struct Case {
        const char* name;
        Bytes file;
        int width, height, bytes_per_pixel;
        Bytes pixels;
    };
    // A 2x2 picture P Q / R S, top row first.
    const Bytes top_first = Cat({P, Q, R, S});
    const Bytes bottom_first = Cat({R, S, P, Q});
    // The files are laid out so each orientation case decodes to P Q / R S. In run-length packets
    // a set high bit means a run of one pixel and a clear one a literal, with the low seven bits
    // plus one as the count: 0x83 is four copies, 0x02 three pixels read. A packet overrunning the
    // picture is cut at its last pixel, so 0xFF asks for 128 but width 2 takes two. For colour
    // maps the second argument to Tga_Bytes counts the bytes before the pixels: 5 + 2 * 3 here, 3
    // * 2 for the 12-bit map.
    const Case cases[] = {
        {"descriptor 8 reverses the rows", Tga_Bytes({.width = 2, .height = 2, .descriptor = 8}, 0, bottom_first),
         2, 2, 4, top_first},
        {"descriptor 40 keeps file order", Tga_Bytes({.width = 2, .height = 2, .descriptor = 40}, 0, top_first),
         2, 2, 4, top_first},
        {"descriptor 16 keeps file order", Tga_Bytes({.width = 2, .height = 2, .descriptor = 16}, 0, top_first),
         2, 2, 4, top_first},
        {"descriptor 24 reverses rows and columns",
         Tga_Bytes({.width = 2, .height = 2, .descriptor = 24}, 0, Cat({S, R, Q, P})), 2, 2, 4, top_first},
        {"descriptor 48 keeps file order", Tga_Bytes({.width = 2, .height = 2, .descriptor = 48}, 0, top_first),
         2, 2, 4, top_first},
        {"run 0x83 writes four, literal 0x02 reads three",
         Tga_Bytes({.image_type = 10, .width = 7}, 0, Cat({{0x83}, P, {0x02}, Q, R, S})), 7, 1, 4,
         Cat({P, P, P, P, Q, R, S})},
        {"packets cross rows", Tga_Bytes({.image_type = 10, .width = 2, .height = 2}, 0, Cat({{0x82}, P, {0x00}, Q})),
         2, 2, 4, Cat({P, P, P, Q})},
        {"a run past the end stops there",
         Tga_Bytes({.image_type = 10, .width = 2}, 0, Cat({{0xFF}, P, {0x7F}, Q, Q, Q})), 2, 1, 4, Cat({P, P})},
        {"a literal past the end stops there", Tga_Bytes({.image_type = 10, .width = 2}, 0, Cat({{0x05}, P, Q, R})),
         2, 1, 4, Cat({P, Q})},
        {"8-bit grey", Tga_Bytes({.image_type = 3, .width = 3, .pixel_depth = 8}, 0, {7, 8, 9}), 3, 1, 1, {7, 8, 9}},
        {"colour-mapped gives indices, after an id field and a 24-bit map",
         Tga_Bytes({.id_length = 5, .colour_map_type = 1, .image_type = 1, .colour_map_length = 2,
                    .colour_map_entry_size = 24, .width = 3, .pixel_depth = 8},
                   5 + 2 * 3, {1, 0, 1}),
         3, 1, 1, {1, 0, 1}},
        {"a 12-bit map takes two bytes an entry",
         Tga_Bytes({.colour_map_type = 1, .image_type = 9, .colour_map_length = 3, .colour_map_entry_size = 12,
                    .width = 3, .pixel_depth = 8},
                   3 * 2, {0x82, 4}),
         3, 1, 1, {4, 4, 4}},
        {"24-bit is blue, green, red",
         Tga_Bytes({.width = 2, .pixel_depth = 24}, 0, {1, 2, 3, 4, 5, 6}), 2, 1, 3, {1, 2, 3, 4, 5, 6}},
        {"15-bit gives two bytes", Tga_Bytes({.width = 2, .pixel_depth = 15}, 0, {1, 2, 3, 4}), 2, 1, 2,
         {1, 2, 3, 4}},
        {"type 0 gives zeros", Tga_Bytes({.image_type = 0, .width = 3, .height = 2, .pixel_depth = 16}, 0, {9, 9}),
         3, 2, 2, Bytes(12, 0)},
        {"a truncated file repeats the last whole pixel",
         Tga_Bytes({.width = 4}, 0, Cat({P, Q, {0x55, 0x55}})), 4, 1, 4, Cat({P, Q, Q, Q})},
        {"no pixel data at all gives zeros", Tga_Bytes({.width = 2}, 0, {}), 2, 1, 4, Bytes(8, 0)},
        {"a truncated run-length file repeats the last pixel",
         Tga_Bytes({.image_type = 10, .width = 5}, 0, Cat({{0x03}, P, Q, {0x55, 0x55}})), 5, 1, 4,
         Cat({P, Q, Q, Q, Q})},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = (dir.path / "picture.tga").string();
        Write_File(file, c.file);
        Holder<Texture> texture;
        // An ASSERT returns from the whole test, so a failed load stops before the empty texture
        // is used.
        ASSERT_EQ(Failure_Of(Load_Tga, file, &texture), "");
        EXPECT_EQ(texture->width(), c.width);
        EXPECT_EQ(texture->height(), c.height);
        EXPECT_EQ(texture->bytes_per_pixel(), c.bytes_per_pixel);
        EXPECT_EQ(Texture_Bytes(texture.get()), c.pixels);
    }
    // Read as little-endian words the pixels are 0xAARRGGBB with the file's alpha.
    Write_File(dir.path / "picture.tga", Tga_Bytes({.descriptor = 8}, 0, P));
    Holder<Texture> texture = Load_Tga((dir.path / "picture.tga").c_str());
    uint32_t word;
    // memcpy reads four bytes as a native word without relying on alignment; on a little-endian
    // machine 01 02 03 80 make 0x80030201.
    std::memcpy(&word, texture->pixels(), 4);
    EXPECT_EQ(word, 0x80030201u);
}

TEST(Load_Tga, RefusesBadHeadersNamingFileAndReason) {
    const struct {
        Bytes file;
        const char* reason;
    } cases[] = {
        {Tga_Bytes({.image_type = 4}, 0, P), "image type 4"},
        {Tga_Bytes({.image_type = 12}, 0, P), "image type 12"},
        {Tga_Bytes({.pixel_depth = 12}, 0, P), "pixel depth 12"},
        {Tga_Bytes({.width = 0}, 0, P), "0 x 1"},
        {Tga_Bytes({.height = -1}, 0, P), "1 x -1"},
        {Tga_Bytes({.width = 4097, .height = 4096}, 0, P), "too large"},
        {Bytes(17, 0), "header"},
    };
    // Each reason is matched as a substring. A zero width with the default height reads 0 x 1, and
    // 17 zero bytes is one short of the 18-byte TGA header.
    Temp_Dir dir;
    std::string file = (dir.path / "bad.tga").string();
    for (const auto& c : cases) {
        Write_File(file, c.file);
        Holder<Texture> texture;
        EXPECT_NE(Failure_Of(Load_Tga, file, &texture).find(c.reason), std::string::npos) << c.reason;
    }
    // The largest size allowed still loads.
    Write_File(file, Tga_Bytes({.image_type = 0, .width = 4096, .height = 4096}, 0, {}));
    // 4096 x 4096 is the bound itself; type 0 needs no pixel data, so the file stays small.
    EXPECT_EQ(Load_Tga(file.c_str())->height(), 4096);

    Holder<Texture> texture;
    std::string missing = (dir.path / "missing.tga").string();
    // A missing file is refused with the system's ENOENT text inside the message.
    EXPECT_NE(Failure_Of(Load_Tga, missing, &texture).find(std::strerror(ENOENT)), std::string::npos);
}

namespace {

// Assumes four bytes a pixel and packed rows; x and y are not range-checked.
uint32_t Word_At(Texture* texture, int x, int y) {
    uint32_t word;
    std::memcpy(&word, texture->pixels() + (size_t(y) * texture->width() + x) * 4, 4);
    return word;
}

// JPEG decoding is lossy, so each of the four bytes may differ by up to tolerance.
bool Near(uint32_t word, uint32_t expected, int tolerance = 3) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((word >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A baseline frame header opens with these bytes; height and width follow as big-endian words at
// offsets 5 and 7.
const Bytes Sof0 = {0xFF, 0xC0};

// Noise that compresses badly, so that the file spans many 4096-byte refills.
Jpeg_Picture Noisy(int width, int height) {
    auto pixel = [](int x, int y, JSAMPLE* s) {
        // A hash of x and y feeds the first two samples and a wrapping ramp the third, so
        // neighbouring pixels share little.
        uint32_t h = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) * 2654435761u;
        s[0] = JSAMPLE(h >> 24), s[1] = JSAMPLE(h >> 16), s[2] = JSAMPLE(x * 4);
    };
    // libjpeg skips the marker, across two refills.
    return {.width = width, .height = height, .pixel = pixel, .marker_bytes = 9000};
}

}

TEST(Load_Jpeg, Cases) {
    Jpeg_Picture red{.width = 24, .height = 8, .pixel = [](int, int, JSAMPLE* s) { s[0] = 255, s[1] = s[2] = 0; }};
    Jpeg_Picture grey{.width = 8, .height = 8, .colour_space = JCS_GRAYSCALE,
                      .pixel = [](int x, int, JSAMPLE* s) { s[0] = JSAMPLE(x < 4 ? 40 : 200); }};
    Jpeg_Picture cmyk{.width = 8, .height = 8, .colour_space = JCS_CMYK,
                      .pixel = [](int, int, JSAMPLE* s) { s[0] = s[1] = s[2] = s[3] = 100; }};

    // More than three 4096-byte refills of data, so the reader's buffer is refilled several times.
    const Bytes noisy = Jpeg_Bytes(Noisy(128, 128));
    ASSERT_GT(noisy.size(), 3 * 4096u);
    // Forcing the first byte to 0xFF makes the loader take this as plain and hand libjpeg the
    // scrambled rest.
    Bytes plain_looking = Scrambled(noisy);
    plain_looking[0] = 0xFF;
    const Bytes truncated(noisy.begin(), noisy.begin() + noisy.size() / 2);
    // The frame header claims 8192 x 8192.
    Bytes huge = Jpeg_Bytes(red);
    auto frame = std::search(huge.begin(), huge.end(), Sof0.begin(), Sof0.end());
    ASSERT_NE(frame, huge.end());
    // Height at offsets 5-6 and width at 7-8 both become 0x2000, which is 8192. 4 * 8192 * 8192 is
    // 256 MiB, over the 64 MiB bound the check names.
    frame[5] = frame[7] = 0x20, frame[6] = frame[8] = 0;

    // The end-of-image marker replaced by a comment whose length runs past
    // the end of the file. Skipping it, every refill supplies a two-byte end
    // marker with a warning. An odd skip of 65533 takes 32767 refills down to
    // its last byte, which lands on the supplied 0xD9; one more refill finds
    // the marker again, and libjpeg warns of that stray byte: 32769 warnings.
    // An even skip of 65532 takes 32766 refills and ends between markers; the
    // next refill gives the end marker: 32767 warnings.
    const auto endless_comment = [&](uint8_t length_low) {
        const Bytes whole = Jpeg_Bytes(red);
        EXPECT_EQ(whole.end()[-2], 0xFF);
        EXPECT_EQ(whole.end()[-1], 0xD9);
        // Drops the final FF D9 and appends a comment marker FF FE with length FF then length_low,
        // which is 65535 or 65534. The length counts its own two bytes.
        Bytes file(whole.begin(), whole.end() - 2);
        file.insert(file.end(), {0xFF, 0xFE, 0xFF, length_low});
        return file;
    };
    // Only the bottom-right pixel is checked: red there shows the last row decoded after the
    // comment.
    const auto all_red = [](Texture* t) {
        EXPECT_TRUE(Near(Word_At(t, 23, 7), 0xFFFF0000)) << std::hex << Word_At(t, 23, 7);
    };

    Temp_Dir dir;
    Write_File(dir.path / "noisy.jpg", noisy);
    // The plain decode of the noisy file; the scrambled and truncated decodes are compared against
    // it byte for byte.
    Holder<Texture> reference = Load_Jpeg((dir.path / "noisy.jpg").c_str());
    const Bytes reference_pixels = Texture_Bytes(reference.get());

    // A failure is one line, the report's; libjpeg itself prints nothing. A
    // warning is one line on stderr naming the file.
    const struct {
        const char* name;
        Bytes file;
        const char* failure; // a part of the report's message, or null when it loads
        const char* check;   // the report's failed check
        const char* said;    // a part of the one line on stderr, or null for none
        std::function<void(Texture*)> check_texture;
    } cases[] = {
        {"pure red", Jpeg_Bytes(red), nullptr, nullptr, nullptr,
         [](Texture* t) {
             EXPECT_EQ(t->width(), 24);
             EXPECT_EQ(t->height(), 8);
             EXPECT_EQ(t->bytes_per_pixel(), 4);
             for (int i = 0; i < 24 * 8; ++i)
                 EXPECT_TRUE(Near(Word_At(t, i % 24, i / 24), 0xFFFF0000)) << std::hex << Word_At(t, i % 24, i / 24);
         }},
        {"scrambled gives the plain picture", Scrambled(noisy), nullptr, nullptr, nullptr,
         [&](Texture* t) { EXPECT_EQ(Texture_Bytes(t), reference_pixels); }},
        {"greyscale becomes RGB", Jpeg_Bytes(grey), nullptr, nullptr, nullptr,
         [](Texture* t) {
             EXPECT_TRUE(Near(Word_At(t, 0, 3), 0xFF282828)) << std::hex << Word_At(t, 0, 3);
             EXPECT_TRUE(Near(Word_At(t, 7, 3), 0xFFC8C8C8)) << std::hex << Word_At(t, 7, 3);
         }},
        {"a truncated file decodes with a warning", truncated, nullptr, nullptr,
         "picture.jpg: libjpeg warns \"Premature end of JPEG file\"",
         [&](Texture* t) {
             // The texture keeps the full size, and only the first eight rows, 128 * 4 * 8 bytes,
             // are compared.
             ASSERT_EQ(t->width(), 128);
             ASSERT_EQ(t->height(), 128);
             // The rows before the cut decode as in the whole file.
             EXPECT_TRUE(std::equal(reference_pixels.begin(), reference_pixels.begin() + 128 * 4 * 8, t->pixels()));
         }},
        {"an odd skip past the end warns once for each refill", endless_comment(0xFF), nullptr, nullptr,
         "picture.jpg: libjpeg warns \"Premature end of JPEG file\" and 32768 more;", all_red},
        {"an even skip past the end warns once for each refill", endless_comment(0xFE), nullptr, nullptr,
         "picture.jpg: libjpeg warns \"Premature end of JPEG file\" and 32766 more;", all_red},
        {"a first byte 0xFF is never descrambled", plain_looking,
         "neither a plain nor a scrambled JPEG file: it starts with 0xff", "false", nullptr, nullptr},
        {"an empty file", {}, "Empty input file", "false", nullptr, nullptr},
        // The file's own bytes are quoted, not what descrambling made of them.
        {"a TGA file under a JPEG name", Tga_Bytes({}, 0, P),
         "neither a plain nor a scrambled JPEG file: it starts with 0x00 0x00 0x02 0x00", "false", nullptr,
         nullptr},
        {"CMYK is refused", Jpeg_Bytes(cmyk), "CMYK", "out_color_space == JCS_RGB", nullptr, nullptr},
        {"an absurd size is refused", huge, "the size 8192 x 8192 is too large", "4 * width * height <= 64 MiB",
         nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = (dir.path / "picture.jpg").string();
        Write_File(file, c.file);
        Holder<Texture> texture;
        std::string check;
        // Failure_Of catches the failure, so GetCapturedStderr is always reached and the capture
        // ends in every case.
        testing::internal::CaptureStderr();
        std::string failure = Failure_Of(Load_Jpeg, file, &texture, &check);
        std::string said = testing::internal::GetCapturedStderr();
        if (c.said) {
            // The line must start with the program prefix and the full path. Even 32769 warnings
            // must come out as one line whose count reads "and 32768 more".
            EXPECT_EQ(said.rfind("zizo: " + file, 0), 0u) << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        if (!c.failure) {
            ASSERT_EQ(failure, "");
            c.check_texture(texture.get());
        } else {
            EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
            // check holds the failed check's expression text, so a failure from the wrong check
            // fails here even when its message matches.
            EXPECT_EQ(check, c.check);
        }
    }
}

// Only the first byte decides: libjpeg's complaint about the file's start
// shows which bytes it was given, descrambled or not.
TEST(Load_Jpeg, TheFirstByteAloneDecidesWhetherToDescramble) {
    const Bytes plain = Jpeg_Bytes(Noisy(16, 16));
    ASSERT_EQ(plain[0], 0xFF);
    ASSERT_EQ(plain[1], 0xD8);
    // Scrambling XORs byte 0 with key0 and byte 1 with key0 plus the step, as the cases below rely
    // on.
    const uint8_t key0 = Scramble_Key_Start, key1 = uint8_t(Scramble_Key_Start + Scramble_Key_Step);
    const struct {
        const char* name;
        uint8_t first, second;
        const char* complaint;
    } cases[] = {
        // Read unchanged, though the second byte is not a marker's D8.
        {"first byte FF", 0xFF, uint8_t(0xD8 ^ key1), "it starts with 0xff 0x%02x 0x"},
        // Descrambled, though the second byte is D8.
        {"second byte D8", uint8_t(0xFF ^ key0 ^ 0x11), 0xD8, "descrambled this one starts with 0xee 0x%02x"},
    };
    Temp_Dir dir;
    // Only the first two bytes are replaced; the rest stays scrambled, so libjpeg's complaint
    // quotes exactly what the loader passed it.
    for (const auto& c : cases) {
        Bytes file = Scrambled(plain);
        file[0] = c.first;
        file[1] = c.second;
        const std::string name = (dir.path / "picture.jpg").string();
        Write_File(name, file);
        char complaint[64];
        // Read plain, the quoted second byte is the raw one; descrambled, it is the raw byte XOR
        // key1. In the second case that is D8 ^ key1, while 0xFF ^ 0x11 gives the quoted 0xee.
        std::snprintf(complaint, sizeof complaint, c.complaint, c.first == 0xFF ? c.second : c.second ^ key1);
        Holder<Texture> texture;
        testing::internal::CaptureStderr();
        const std::string failure = Failure_Of(Load_Jpeg, name, &texture);
        testing::internal::GetCapturedStderr();
        EXPECT_NE(failure.find(complaint), std::string::npos) << c.name << ": " << failure;
    }
}

TEST(Load_Jpeg, ReportsLibjpegErrorsAsTheJpgErrorCheck) {
    Temp_Dir dir;
    std::string file = (dir.path / "empty.jpg").string();
    Write_File(file, {});
    testing::internal::CaptureStderr();
    // An empty file must fail with the expression false, a message starting with the quoted JPG
    // Error, and the report's line field at 100.
    try {
        Load_Jpeg(file.c_str());
        ADD_FAILURE() << "an empty file loaded";
    } catch (const QEV_Lib::Assertion_Failure& failure) {
        EXPECT_EQ(failure.m_expression, "false");
        EXPECT_EQ(failure.m_message.rfind("\"JPG Error\"", 0), 0u) << failure.m_message;
        EXPECT_EQ(failure.m_file, "Texture");
        EXPECT_EQ(failure.m_line, 100u);
    }
    testing::internal::GetCapturedStderr();

    Holder<Texture> texture;
    std::string missing = (dir.path / "missing.jpg").string();
    // A missing JPEG is refused with the system's ENOENT text, as for TGA.
    EXPECT_NE(Failure_Of(Load_Jpeg, missing, &texture).find(std::strerror(ENOENT)), std::string::npos);
}

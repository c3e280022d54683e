// Every file of the show's data, every way it can be wrong: the show either
// plays with it, and the scene that uses the picture draws it soundly, or
// stops with one line that names the file. The sanitizers are the judges of
// "soundly".

#include "Data_Copy.h"
#include "Drum_Part.h"
#include "Grid_Part.h"
#include "Line_Part.h"
#include "Scene_Fixture.h"
#include "Show_Capture.h"
#include "Tunnel_Part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// One way a file can be wrong. `missing` removes the file, and otherwise `bytes` replaces its
// contents; `about` names the case in traces and picks the cases played in the whole show.
struct Variant {
    std::string about;
    bool missing = false;
    Bytes bytes;
};

// The whole show is started for these ways of being wrong, and for every
// way the module and the letterbox picture can be: the rest are tried on
// the scene that loads and uses the picture, which is the same load.
bool Played_In_The_Show(const std::string& file, const Variant& variant) {
    return file == "tekno.xm" || file == "texture/cinemascope.jpg" || variant.about == "missing" ||
           variant.about == "random bytes" || variant.about == "1600x1200";
}

bool Is_Tga(const std::string& file) { return file.ends_with(".tga"); }

// A picture that has something in every pixel, in any depth.
Bytes Pattern(size_t count) {
    Bytes bytes(count);
    // Byte i is i * 37 + i / 640 truncated to 8 bits; byte 641, for example, holds 641 * 37 + 1 =
    // 23718, stored as 166.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i * 37 + i / 640);
    return bytes;
}

Bytes Tga(int width, int height, int depth, uint8_t descriptor = 32) {
    // Image type 3 is uncompressed greyscale for 8 bits, and type 2 is uncompressed true colour
    // otherwise. The pixel bytes are width * height * ((depth + 7) / 8), so 16 bits takes 2 bytes
    // a pixel.
    return Tga_Bytes({.image_type = uint8_t(depth == 8 ? 3 : 2), .width = int16_t(width), .height = int16_t(height),
                      .pixel_depth = uint8_t(depth), .descriptor = descriptor},
                     0, Pattern(size_t(width) * height * (depth + 7) / 8));
}

// Run packets of 128 pixels each.
Bytes Rle_Tga(int width, int height, int depth) {
    Bytes packets;
    const int bytes_per_pixel = (depth + 7) / 8;
    // Each packet is a header of 0x80 | (count - 1) followed by one pixel value repeated. 300
    // pixels give packets of 128, 128 and 44, the last with header 0x80 | 43, and packet n holds
    // the byte n * 29.
    for (long left = long(width) * height, n = 0; left > 0; left -= 128, ++n) {
        packets.push_back(uint8_t(0x80 | (std::min(left, 128L) - 1)));
        packets.insert(packets.end(), size_t(bytes_per_pixel), uint8_t(n * 29));
    }
    return Tga_Bytes({.image_type = uint8_t(depth == 8 ? 11 : 10), .width = int16_t(width), .height = int16_t(height),
                      .pixel_depth = uint8_t(depth)},
                     0, packets);
}

Bytes Mapped_Tga(int width, int height) {
    // A 256-entry map of 24-bit colours is 3 * 256 = 768 bytes ahead of the 8-bit indices.
    return Tga_Bytes({.colour_map_type = 1, .image_type = 1, .colour_map_length = 256, .colour_map_entry_size = 24,
                      .width = int16_t(width), .height = int16_t(height), .pixel_depth = 8},
                     3 * 256, Pattern(size_t(width) * height));
}

Bytes Jpeg(int width, int height, J_COLOR_SPACE space = JCS_RGB) {
    const int components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    return Jpeg_Bytes({.width = width, .height = height, .colour_space = space,
                       .pixel = [components](int x, int y, JSAMPLE* s) {
                           for (int c = 0; c < components; ++c)
                               s[c] = JSAMPLE(c == 0 ? x ^ y : c == 1 ? x : y);
                       }});
}

Bytes Random_Bytes(size_t count, uint32_t seed) {
    Bytes bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
}

// Up to the end of the start-of-scan marker, found in the plain bytes.
Bytes Jpeg_Header(const Bytes& file) {
    // A file not starting with 0xFF is taken as scrambled and is searched unscrambled. The cut is
    // taken from the file as stored, so the header keeps its scrambling. Without an 0xFF 0xDA
    // pair, the whole file is returned.
    const Bytes plain = !file.empty() && file[0] != 0xFF ? Scrambled(file) : file;
    for (size_t i = 0; i + 1 < plain.size(); ++i)
        if (plain[i] == 0xFF && plain[i + 1] == 0xDA)
            return Bytes(file.begin(), file.begin() + long(i) + 2);
    return file;
}

std::vector<Variant> Variants_Of(const std::string& file) {
    const Bytes original = [&] {
        std::ifstream in(std::filesystem::path(ZIZO_TEST_DATA) / file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }();
    std::vector<Variant> variants = {
        {"missing", true, {}},
        {"empty", false, {}},
        {"cut in half", false, Bytes(original.begin(), original.begin() + long(original.size() / 2))},
        {"random bytes", false, Random_Bytes(3000, uint32_t(original.size()))},
    };
    if (file == "tekno.xm") {
        variants.push_back({"cut after the header", false, Bytes(original.begin(), original.begin() + 80)});
        variants.push_back({"a picture under its name", false, Tga(64, 64, 32)});
        return variants;
    }
    int width = 0, height = 0, depth = 32;
    {
        // The real picture is loaded to learn its size and depth, so the made-up variants match
        // it; it is released at the end of this block, before the data is replaced.
        Holder<Texture> picture = Is_Tga(file) ? Load_Tga(file.c_str()) : Load_Jpeg(file.c_str());
        width = picture->width();
        height = picture->height();
        depth = 8 * picture->bytes_per_pixel();
    }
    if (Is_Tga(file)) {
        variants.push_back({"cut after the header", false, Bytes(original.begin(), original.begin() + 18)});
        variants.push_back({"a JPEG picture under its name", false, Jpeg(width, height)});
        variants.push_back({"1x1", false, Tga(1, 1, depth)});
        variants.push_back({"1600x1200", false, Tga(1600, 1200, depth)});
        // Each other depth among 8, 16, 24 and 32 is tried at the picture's own size.
        for (int other : {8, 16, 24, 32})
            if (other != depth)
                variants.push_back({std::to_string(other) + " bits", false, Tga(width, height, other)});
        for (uint8_t descriptor : {0, 16, 24, 48})
            variants.push_back({"descriptor " + std::to_string(descriptor), false, Tga(width, height, depth, descriptor)});
        variants.push_back({"run-length encoded", false, Rle_Tga(width, height, depth)});
        variants.push_back({"colour-mapped", false, Mapped_Tga(width, height)});
    } else {
        variants.push_back({"cut after the header", false, Jpeg_Header(original)});
        variants.push_back({"a TGA picture under its name", false, Tga(width, height, 32)});
        variants.push_back({"1x1", false, Jpeg(1, 1)});
        variants.push_back({"1600x1200", false, Jpeg(1600, 1200)});
        variants.push_back({"greyscale", false, Jpeg(width, height, JCS_GRAYSCALE)});
        variants.push_back({"CMYK", false, Jpeg(width, height, JCS_CMYK)});
        // Applying Scrambled to the file as stored gives the opposite form of what the show
        // expects.
        variants.push_back({"scrambled the other way", false, Scrambled(original)});
    }
    return variants;
}

// The rows at which a scene shows the picture, or anything that reads it.
void Play_Scene_Using(const std::string& file) {
    Scene_Rig rig;
    uint32_t milliseconds = 0;
    // Each frame sets the row, clamped at 63, and moves the clock on 17 ms, close to 60 frames a
    // second, before one update and render.
    auto frames = [&](Part& scene, int order, int row, int count) {
        for (int i = 0; i < count; ++i) {
            rig.at(order, std::min(row + i, 63));
            rig.clock(milliseconds += 17);
            scene.update();
            scene.render();
        }
    };
    if (file.starts_with("tekstit/")) {
        const Scene_Params params{0, 500, 0xff121f16};
        Holder<Part> scene = Create_Line_Part(&rig.screen, &params);
        for (int order = 4; order <= 7; ++order)
            for (int row : {0, 10, 16, 26, 32, 42, 48, 58})
                frames(*scene.get(), order, row, 1);
    } else if (file == "texture/mafia_368.jpg" || file.find("teksture") != std::string::npos ||
               file == "texture/trash_punanen.jpg") {
        Holder<Part> scene = Create_Tunnel_Part(&rig.screen);
        frames(*scene.get(), 11, 5, 1);
        frames(*scene.get(), 12, 5, 1);
        frames(*scene.get(), 14, 5, 1);
        // The closing picture is revealed slowly, row bands at a time.
        frames(*scene.get(), 18, 0, file == "texture/mafia_368.jpg" ? 60 : 1);
    } else if (file.starts_with("texture/MO_") || file.ends_with(".jpg")) {
        Holder<Part> scene = Create_Grid_Part(&rig.screen);
        frames(*scene.get(), 22, 5, 1);
        frames(*scene.get(), 24, 0, 24); // an overlay picked at random on every row
        frames(*scene.get(), 26, 3, 1);
        frames(*scene.get(), 26, 11, 1);
        frames(*scene.get(), 28, 3, 2);
    } else if (Is_Tga(file)) {
        const Scene_Params params{1, 1500, 0xff065179};
        Holder<Part> scene = Create_Drum_Part(&rig.screen, &params);
        for (int row : {0, 3, 7, 9})
            frames(*scene.get(), 30, row, 1);
        for (int row : {0, 4, 10, 12})
            frames(*scene.get(), 32, row, 1);
    }
}

// A refusal is one line that names the file.
void Expect_Names(const std::string& file, const std::exception& failure) {
    // The message must contain the file's name and must be a single line.
    const std::string text = failure.what();
    EXPECT_NE(text.find(file), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
}

class Bad_Data : public ::testing::TestWithParam<std::string> {};

}

// Each variant gets a fresh copy of the data. When the variant is played in the show, three frames
// are captured; a refusal there ends that variant. Otherwise, and also after a show that played,
// the scene using the file is run.
TEST_P(Bad_Data, EachWayAFileIsWrongPlaysOrIsRefusedNamingIt) {
    const std::string file = GetParam();
    for (const Variant& variant : Variants_Of(file)) {
        SCOPED_TRACE(file + ", " + variant.about);
        Data_Copy data;
        if (variant.missing)
            data.remove(file);
        else
            data.replace(file, variant.bytes);
        if (Played_In_The_Show(file, variant)) {
            Capture_Settings settings;
            settings.frame_limit = 3;
            try {
                EXPECT_EQ(Capture_Show(settings, [](const Shown_Frame&) {}), 0);
            } catch (const std::exception& failure) {
                Expect_Names(file, failure);
                continue;
            }
        }
        try {
            Play_Scene_Using(file);
        } catch (const std::exception& failure) {
            Expect_Names(file, failure);
        }
    }
}

// The names are listed, not read from the data, since the tests are listed
// before the data is made.
std::vector<std::string> Every_File() {
    // 1 module, 20 textures and 26 text pictures, which come to 47 files in all.
    std::vector<std::string> files = {"tekno.xm"};
    for (const char* name : {"cinemascope.jpg", "mafia_368.jpg", "teksture_krazy.jpg", "teksture.jpg",
                             "trash_punanen.jpg", "joomu.jpg", "trash_sininen_1.jpg", "trash_total_vihree.jpg",
                             "MO_1.tga", "MO_2.tga", "MO_3.tga", "MO_4.tga", "x1_basari.tga", "x2_snare.tga",
                             "x3_vs1.tga", "x1_vs2.tga", "g1.tga", "g2.tga", "g3.tga", "g4.tga"})
        files.push_back(std::string("texture/") + name);
    // Gives a1 to a8, b1 to b8 and c1 to c10.
    for (const auto& [letter, count] : {std::pair{'a', 8}, {'b', 8}, {'c', 10}})
        for (int number = 1; number <= count; ++number)
            files.push_back(std::string("tekstit/") + letter + std::to_string(number) + ".tga");
    return files;
}

INSTANTIATE_TEST_SUITE_P(Every_File, Bad_Data, ::testing::ValuesIn(Every_File()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // gtest names allow only letters, digits and '_', so
                             // "texture/MO_1.tga" becomes "texture_MO_1_tga".
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// The list is the data: nothing is left out, nothing is made up.
TEST(Bad_Data_List, NamesEveryFileOfTheData) {
    std::vector<std::string> listed = Every_File();
    std::vector<std::string> made = Data_Copy().files();
    // Both lists are sorted so that only their contents are compared, not their order.
    std::sort(listed.begin(), listed.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(listed, made);
}

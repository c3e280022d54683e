// Every picture is checked against what its scene needs as the scene is
// built: one it cannot use stops the show before the first frame with one
// line naming the file, what it holds and what is needed; one it shows only
// in part is said once on stderr.

#include "Demo.h"
#include "Drum_Part.h"
#include "Grid_Part.h"
#include "Line_Part.h"
#include "Scene_Fixture.h"
#include "Test_Pictures.h"
#include "Throw_Assertion.h"
#include "Tunnel_Part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A flat grey JPEG picture of any size.
Bytes Jpeg_Of(int width, int height) {
    auto grey = [](int, int, JSAMPLE* s) { s[0] = s[1] = s[2] = 99; };
    return Jpeg_Bytes({.width = width, .height = height, .pixel = grey});
}

void Write_Jpeg(const std::string& file, int width, int height) { Write_File(file, Jpeg_Of(width, height)); }

// The pictures every scene loads, each of a size its scene uses in full.
void Write_Good_Pictures() {
    for (const char* name : {"joomu", "trash_sininen_1", "trash_total_vihree", "teksture_krazy", "teksture",
                             "trash_punanen"})
        Write_Jpeg(std::string("texture/") + name + ".jpg", 64, 32);
    Write_Jpeg("texture/mafia_368.jpg", 640, 368);
    Write_Jpeg("texture/cinemascope.jpg", 640, 360);
    for (int i = 1; i <= 4; ++i)
        Write_Flat_Tga("texture/MO_" + std::to_string(i) + ".tga", 640, 374, 0x80);
    for (const char* name : {"x1_basari", "x2_snare", "x3_vs1", "x1_vs2", "g1", "g2", "g3", "g4"})
        Write_Flat_Tga(std::string("texture/") + name + ".tga", 640, 420, 0x40);
    Write_Texts();
}

enum class Scene { Letterbox, Line, Tunnel, Grid, Drum };

// Builds the scene as the show does, inside the current directory; each over
// a platform of its own, since the demo makes its own screen and music.
void Build(Scene scene, const fs::path& data) {
    if (scene == Scene::Letterbox) {
        Test_Platform platform;
        platform.backend.virtual_sound().position_script = [] { return Position_Word(0, 0); };
        Demo(nullptr, nullptr, true);
        return;
    }
    const fs::path here = fs::current_path();
    fs::current_path(data);
    Scene_Rig rig;
    fs::current_path(here);
    const Scene_Params line{0, 500, 0xff121f16};
    const Scene_Params drum{1, 1500, 0xff065179};
    switch (scene) {
    case Scene::Line:
        Create_Line_Part(&rig.screen, &line);
        break;
    case Scene::Tunnel:
        Create_Tunnel_Part(&rig.screen);
        break;
    case Scene::Grid:
        Create_Grid_Part(&rig.screen);
        break;
    default:
        Create_Drum_Part(&rig.screen, &drum);
        break;
    }
}

}

TEST(Load_Check, EachScenesPicturesAreCheckedWhenTheSceneIsBuilt) {
    const struct {
        Scene scene;
        std::string file;
        std::function<void(const std::string&)> write;
        const char* refusal; // a part of the failure's message, or null when the scene is built
        const char* source;  // where the failed check is
        const char* said;    // a part of the one line on stderr, or null when nothing is said
    } cases[] = {
        // Grid textures: 4 bytes a texel, a width that is a power of two up to 1024.
        {Scene::Grid, "texture/joomu.jpg", [](auto& f) { Write_Jpeg(f, 640, 256); },
         "it is 640 x 256 with 4 bytes per pixel; the grid needs a width that is a power of two from 1 to 1024",
         "Grid_Part", nullptr},
        {Scene::Grid, "texture/trash_total_vihree.jpg", [](auto& f) { Write_Jpeg(f, 2048, 16); }, "2048 x 16",
         "Grid_Part", nullptr},
        {Scene::Tunnel, "texture/trash_punanen.jpg", [](auto& f) { Write_Jpeg(f, 640, 256); }, "power of two",
         "Tunnel_Part", nullptr},
        {Scene::Tunnel, "texture/teksture_krazy.jpg", [](auto& f) { Write_Jpeg(f, 1024, 1); }, nullptr, nullptr,
         nullptr},
        {Scene::Tunnel, "texture/teksture.jpg", [](auto& f) { Write_Jpeg(f, 1, 1); }, nullptr, nullptr, nullptr},
        {Scene::Grid, "texture/trash_sininen_1.jpg", [](auto& f) { Write_Jpeg(f, 256, 200); }, nullptr, nullptr,
         "256 x 200 with 4 bytes per pixel: its height is not a power of two"},
        // Overlays: grey, and all they add inside the grid band.
        {Scene::Grid, "texture/MO_1.tga", [](auto& f) { Write_Flat_Tga(f, 640, 374, 9, 3); },
         "it is 640 x 374 with 3 bytes per pixel; the grid scene's overlays are grey, 1 byte per pixel",
         "Grid_Part", nullptr},
        {Scene::Grid, "texture/MO_2.tga", [](auto& f) { Write_Flat_Tga(f, 640, 375, 9); },
         "must end inside the grid band (rows 56 to 423): at 640 wide, at most 374 rows", "Grid_Part", nullptr},
        {Scene::Grid, "texture/MO_3.tga", [](auto& f) { Write_Flat_Tga(f, 1024, 600, 9); }, "at most 241 rows",
         "Grid_Part", nullptr},
        {Scene::Grid, "texture/MO_4.tga", [](auto& f) { Write_Flat_Tga(f, 2000, 133, 9); }, nullptr, nullptr,
         nullptr},
        {Scene::Grid, "texture/MO_4.tga", [](auto& f) { Write_Flat_Tga(f, 640, 20, 9); }, nullptr, nullptr,
         "640 x 20 with 1 byte per pixel: an overlay 20 rows high or less adds nothing"},
        {Scene::Grid, "texture/MO_1.tga", [](auto& f) { Write_Flat_Tga(f, 100, 400, 9); }, nullptr, nullptr,
         "narrower than 232 pixels"},
        // Text pictures: grey, of the screen's size or skipped.
        {Scene::Line, "tekstit/a1.tga", [](auto& f) { Write_Flat_Tga(f, 640, 480, 9, 3); },
         "it is 640 x 480 with 3 bytes per pixel; text pictures are grey, 1 byte per pixel", "Line_Part", nullptr},
        {Scene::Line, "tekstit/c10.tga", [](auto& f) { Write_Flat_Tga(f, 1, 1, 9); }, nullptr, nullptr,
         "1 x 1 with 1 byte per pixel: a text picture not of the screen's size (640 x 480) is never shown"},
        {Scene::Line, "tekstit/b3.tga", [](auto& f) { Write_Flat_Tga(f, 640, 481, 9); }, nullptr, nullptr,
         "never shown"},
        // Drum pictures: grey, as wide as the screen, cut below row 479.
        {Scene::Drum, "texture/x1_basari.tga", [](auto& f) { Write_Flat_Tga(f, 640, 420, 9, 4); },
         "it is 640 x 420 with 4 bytes per pixel; drum pictures are grey, 1 byte per pixel", "Drum_Part", nullptr},
        {Scene::Drum, "texture/g4.tga", [](auto& f) { Write_Flat_Tga(f, 320, 420, 9); }, nullptr, nullptr,
         "320 x 420 with 1 byte per pixel: a drum picture not as wide as the screen (640) is never shown"},
        {Scene::Drum, "texture/g1.tga", [](auto& f) { Write_Flat_Tga(f, 640, 421, 9); }, nullptr, nullptr,
         "only its first 420 rows"},
        // The closing picture, revealed from row 56 and cut at the frame's edges.
        {Scene::Tunnel, "texture/mafia_368.jpg", [](auto& f) { Write_Jpeg(f, 640, 424); }, nullptr, nullptr,
         nullptr},
        {Scene::Tunnel, "texture/mafia_368.jpg", [](auto& f) { Write_Jpeg(f, 641, 8); }, nullptr, nullptr,
         "641 x 8 with 4 bytes per pixel: the closing picture is shown from row 56 and cut"},
        {Scene::Tunnel, "texture/mafia_368.jpg", [](auto& f) { Write_Jpeg(f, 640, 425); }, nullptr, nullptr,
         "up to 640 x 424 fits"},
        // The letterbox picture, copied from row 60 and cut at the frame's end.
        {Scene::Letterbox, "texture/cinemascope.jpg", [](auto& f) { Write_Jpeg(f, 640, 420); }, nullptr, nullptr,
         nullptr},
        {Scene::Letterbox, "texture/cinemascope.jpg", [](auto& f) { Write_Jpeg(f, 640, 421); }, nullptr, nullptr,
         "cut at the frame's end"},
        {Scene::Letterbox, "texture/cinemascope.jpg", [](auto& f) { Write_Jpeg(f, 320, 200); }, nullptr, nullptr,
         "shown slanted"},
    };
    const fs::path data = fs::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + (c.said ? std::string(": ") + c.said : std::string()));
        Picture_Dir dir;
        Write_Good_Pictures();
        c.write(c.file);
        testing::internal::CaptureStderr();
        std::string refusal, source;
        try {
            Build(c.scene, data);
        } catch (const QEV_Lib::Assertion_Failure& failure) {
            refusal = failure.what();
            source = failure.m_file;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.refusal) {
            EXPECT_EQ(refusal.rfind("cannot use the picture " + c.file + ": ", 0), 0u) << refusal;
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            EXPECT_EQ(source, c.source);
            EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '\n'), 0);
        } else {
            EXPECT_EQ(refusal, "");
        }
        if (c.said) {
            EXPECT_EQ(said.rfind("zizo: " + c.file + " is ", 0), 0u) << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

// A drum picture in the closing scene, on a screen 64 pixels wide: the
// picture is laid on from row 60 in the first frame of order 30.

#include "Drum_Part.h"
#include "Scene_Stage.h"
#include "Size_Limit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Tga_Worth_Loading(data, size))
        return 0;
    static Scene_Stage stage(64, 80, [] {
        Picture_Files files;
        for (const char* name : {"x1_basari", "x2_snare", "x3_vs1", "x1_vs2", "g1", "g2", "g3", "g4"})
            files.emplace_back(std::string("texture/") + name + ".tga", Grey_Tga(1, 1, 9));
        return files;
    }());
    stage.put("texture/x1_basari.tga", data, size);
    try {
        const Scene_Params params{1, 1, 0xff065179};
        Holder<Part> scene = Create_Drum_Part(&stage.screen, &params);
        stage.at(30, 0);
        scene->update();
        scene->render();
    } catch (const QEV_Lib::Assertion_Failure&) {
    }
    return 0;
}

// The first text picture in the opening scene, on a 64x48 screen: it is laid
// over the whole screen from the first frame of order 4.

#include "Line_Part.h"
#include "Scene_Stage.h"
#include "Size_Limit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Tga_Worth_Loading(data, size))
        return 0;
    static Scene_Stage stage(64, 48, [] {
        Picture_Files files;
        for (const auto& [letter, count] : {std::pair{'a', 8}, {'b', 8}, {'c', 10}})
            for (int number = 1; number <= count; ++number)
                files.emplace_back(std::string("tekstit/") + letter + std::to_string(number) + ".tga",
                                   Grey_Tga(1, 1, 9));
        return files;
    }());
    stage.put("tekstit/a1.tga", data, size);
    try {
        const Scene_Params params{0, 1, 0xff121f16};
        Holder<Part> scene = Create_Line_Part(&stage.screen, &params);
        stage.at(4, 0);
        scene->update();
        scene->render();
    } catch (const QEV_Lib::Assertion_Failure&) {
    }
    return 0;
}

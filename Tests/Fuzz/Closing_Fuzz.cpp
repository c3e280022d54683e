// The closing picture in the tunnel scene: from order 18 the scene reveals
// it a little more every frame, in bands about a row that moves with time.
// The reveal is slow by design, so each input costs many frames: after 150
// rows up to 76 either side of the bands' centre are drawn, the nearer the likelier.

#include "Scene_Stage.h"
#include "Size_Limit.h"
#include "Tunnel_Part.h"

constexpr int Frames = 150;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Jpeg_Worth_Loading(data, size))
        return 0;
    static Scene_Stage stage(640, 480, {{"texture/teksture_krazy.jpg", Flat_Jpeg(1, 1)},
                                        {"texture/teksture.jpg", Flat_Jpeg(1, 1)},
                                        {"texture/trash_punanen.jpg", Flat_Jpeg(1, 1)}});
    static uint32_t milliseconds = 0;
    stage.put("texture/mafia_368.jpg", data, size);
    try {
        Holder<Part> scene = Create_Tunnel_Part(&stage.screen);
        stage.at(18, 5);
        for (int frame = 0; frame < Frames; ++frame) {
            stage.clock(milliseconds += 17);
            scene->update();
        }
        scene->render();
    } catch (const QEV_Lib::Assertion_Failure&) {
    }
    return 0;
}

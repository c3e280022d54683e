// A texture of the warp grid, drawn by the grid renderer into one 16x16
// cell: once mapped onto the texture's own extent, once with coordinates far
// outside it in both directions, where the texel addressing must wrap.

#include "Grid.h"
#include "Scene_Stage.h"
#include "Size_Limit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Jpeg_Worth_Loading(data, size))
        return 0;
    static Scene_Stage stage(16, 16, {});
    stage.put("texture/joomu.jpg", data, size);
    try {
        Holder<Texture> texture = Load_Jpeg("texture/joomu.jpg");
        Holder<Grid> grid = Create_Grid(&stage.screen, texture.get(), 2, 2);
        const int32_t w = texture->width() << 16;
        const int32_t h = texture->height() << 16;
        const Grid_Vertex corners[2][4] = {
            {{0, 0, 0}, {w, 0, 100 << 16}, {0, h, 200 << 16}, {w, h, 511 << 16}},
            {{INT32_MIN, INT32_MAX, -1}, {INT32_MAX, INT32_MIN, INT32_MAX}, {-w, 7 * h, INT32_MIN}, {3 * w, -h, 0}},
        };
        for (const auto& frame : corners) {
            std::copy(frame, frame + 4, grid->vertices());
            grid->render();
        }
    } catch (const QEV_Lib::Assertion_Failure&) {
    }
    return 0;
}

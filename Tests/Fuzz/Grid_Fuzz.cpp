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
        // Multiples of the extent wrap as the renderer's 32-bit registers do:
        // a tall texture takes h past what an int holds.
        const auto times = [](int value, uint32_t factor) { return int32_t((uint32_t(value) << 16) * factor); };
        const int32_t w = times(texture->width(), 1);
        const int32_t h = times(texture->height(), 1);
        const Grid_Vertex corners[2][4] = {
            {{0, 0, 0}, {w, 0, 100 << 16}, {0, h, 200 << 16}, {w, h, 511 << 16}},
            {{INT32_MIN, INT32_MAX, -1},
             {INT32_MAX, INT32_MIN, INT32_MAX},
             {times(texture->width(), uint32_t(-1)), times(texture->height(), 7), INT32_MIN},
             {times(texture->width(), 3), times(texture->height(), uint32_t(-1)), 0}},
        };
        for (const auto& frame : corners) {
            std::copy(frame, frame + 4, grid->vertices());
            grid->render();
        }
    } catch (const QEV_Lib::Assertion_Failure&) {
    }
    return 0;
}

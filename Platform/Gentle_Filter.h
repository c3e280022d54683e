#pragma once

// The gentle mode: the shown picture made calm enough for viewers who are
// sensitive to flashing light, and otherwise left as it is.
//
// The screen is cut into regions of 16x16 pixels. Each region's light (its
// mean relative luminance) and its redness (of its mean colour, with the
// saturated-red rule) are followed from turning point to turning point, as
// the photosensitivity guidelines count transitions (zizo-capture --flashes
// measures them). A region may make two transitions of each kind within any
// second: one flash. A swing that would make a third is held back: the
// region keeps its light, creeping towards the picture's by a small step a
// frame, until the second has passed. Held back, the region shows the
// picture's own pixels scaled in linear light to the level it keeps (towards
// white where it keeps more light than the picture has) and, for redness,
// with the colour drawn towards grey of the same luminance. A region that
// is not held back is shown exactly as drawn, so a still or slowly changing
// picture passes unchanged.
//
// Integer arithmetic throughout, so the desktop, the capture and the browser
// show the same frames.

#include <cstdint>
#include <vector>

namespace Platform {

class Gentle_Filter {
public:
    explicit Gentle_Filter(int frames_per_second);
    ~Gentle_Filter();
    // pixels: rows of bytes blue, green, red, alpha, changed in place; a
    // frame of another size starts afresh.
    void frame(uint8_t* pixels, int width, int height, int pitch);

    static constexpr int Region_Size = 16;

private:
    struct Region; // its light and its redness, each from turning point to turning point

    int m_frames_per_second;
    int64_t m_frame = 0;
    int m_width = 0, m_height = 0;
    std::vector<Region> m_regions;
};

}

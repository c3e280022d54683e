#include "Draw_Line.h"

#include "Bands.h"
#include "Colour.h"
#include "Line_Run.h"
#include "Lookup_Table.h"

#include <cmath>
#include <utility>

namespace {

constexpr float Low_Bound = 2.0f;

// Clips the segment against the low edge a = Low_Bound, interpolating b.
// False when both ends lie below it.
bool Clip_Low(float& a0, float& b0, float& a1, float& b1) {
    if (a0 < Low_Bound && a1 < Low_Bound)
        return false;
    if (a0 < Low_Bound) {
        b0 = b0 + (b1 - b0) / (a1 - a0) * (Low_Bound - a0);
        a0 = Low_Bound;
    } else if (a1 < Low_Bound) {
        b1 = b1 + (b0 - b1) / (a0 - a1) * (Low_Bound - a1);
        a1 = Low_Bound;
    }
    return true;
}

// Clips against the high edge a = high; a segment lying on it is dropped.
bool Clip_High(float& a0, float& b0, float& a1, float& b1, float high) {
    if (a0 >= high && a1 >= high)
        return false;
    if (a0 >= high) {
        b0 = b0 - (b0 - b1) / (a0 - a1) * (a0 - high);
        a0 = high;
    } else if (a1 >= high) {
        b1 = b1 - (b1 - b0) / (a1 - a0) * (a1 - high);
        a1 = high;
    }
    return true;
}

// The run stepping along the major axis a, one pixel pair per whole a from
// trunc(a0) up to but excluding trunc(a1); the pair straddles the line across
// the minor axis b, major and minor being the strides of a and b in the frame
// buffer. False when no whole a lies between the ends.
bool Step_Along(float a0, float b0, float a1, float b1, uint32_t* pixels, ptrdiff_t major, ptrdiff_t minor,
                uint32_t colour, Line_Run& run) {
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const int start = int(a0);
    const int n = int(a1) - start;
    if (n == 0)
        return false;
    const float slope = (b1 - b0) / float(n);
    const float b_start = b0 + slope * (float(start) - a0);
    run = {pixels, start, n, int32_t(b_start * 65536.0f), int32_t(slope * 65536.0f), major, minor, colour};
    return true;
}

struct Clip_Bounds {
    float x_max, y_max;
};

// Taken from the first screen and kept: the program has only one.
const Clip_Bounds& Bounds_Of_First(Screen* screen) {
    static const Clip_Bounds bounds{float(screen->width() - 2), float(screen->height() - 2)};
    return bounds;
}

// What a segment is clipped to and drawn into.
struct Line_Target {
    explicit Line_Target(Screen* screen)
        : bounds(Bounds_Of_First(screen)), pixels(screen->pixels()), width(screen->width()) {}
    Clip_Bounds bounds;
    uint32_t* pixels;
    ptrdiff_t width;
};

bool Clip_To_Run(const Line_Target& target, float x0, float y0, float x1, float y1, uint32_t colour, Line_Run& run) {
    const auto [x_max, y_max] = target.bounds;
    // Most segments lie inside, where clipping changes nothing.
    const bool inside = (x0 >= Low_Bound) & (x1 >= Low_Bound) & (y0 >= Low_Bound) & (y1 >= Low_Bound) &
                        (x0 < x_max) & (x1 < x_max) & (y0 < y_max) & (y1 < y_max);
    if (!inside) {
        if (!Clip_Low(x0, y0, x1, y1) || !Clip_High(x0, y0, x1, y1, x_max) || !Clip_Low(y0, x0, y1, x1) ||
            !Clip_High(y0, x0, y1, x1, y_max))
            return false;
        // A NaN passes every comparison above and infinities turn into NaNs
        // on the way, so nothing non-finite may reach the integer conversions.
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            return false;
    }
    if (std::fabs(x1 - x0) > std::fabs(y1 - y0))
        return Step_Along(x0, y0, x1, y1, target.pixels, 1, target.width, colour, run);
    return Step_Along(y0, x0, y1, x1, target.pixels, target.width, 1, colour, run);
}

}

void Draw_Line_Reference(Screen* screen, float x0, float y0, float x1, float y1, uint32_t colour) {
    Draw_Line(screen, x0, y0, x1, y1, colour, Vector_Path::Plain);
}

void Draw_Line(Screen* screen, float x0, float y0, float x1, float y1, uint32_t colour) {
    Draw_Line(screen, x0, y0, x1, y1, colour, Chosen_Vector_Path());
}

void Draw_Line(Screen* screen, float x0, float y0, float x1, float y1, uint32_t colour, Vector_Path path) {
    Line_Run run;
    if (Clip_To_Run(Line_Target(screen), x0, y0, x1, y1, colour, run))
        Add_Line_Run(run, path);
}

// Each band takes every run in order, so every pixel sees its lines in the
// order one after another would give them: the saturating add, which drops
// low bits, depends on it. The segments are clipped side by side first.
void Draw_Lines(Screen* screen, const std::vector<Line_Segment>& segments, uint32_t colour) {
    const Line_Target target(screen);
    std::vector<Line_Run> runs(segments.size());
    Bands::Run_In_Bands(int(segments.size()), [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const Line_Segment& s = segments[size_t(i)];
            if (!Clip_To_Run(target, s.x0, s.y0, s.x1, s.y1, colour, runs[size_t(i)]))
                runs[size_t(i)].count = 0;
        }
    });
    Bands::Run_In_Bands(screen->height(), [&](int first, int last) {
        for (const Line_Run& run : runs)
            if (run.count > 0)
                Add_Line_Run_Rows(run, first, last);
    });
}

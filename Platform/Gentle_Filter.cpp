#include "Gentle_Filter.h"

#include <algorithm>
#include <array>

namespace Platform {

namespace {

// The sRGB levels in linear light, 0 to One, rounded from the sRGB curve:
// written out, so that no platform's pow can make them differ.
constexpr uint16_t Linear[256] = {
    0,     20,    40,    60,    80,    99,    119,   139,   159,   179,   199,   219,   241,   264,   288,   313,
    340,   367,   396,   427,   458,   491,   526,   562,   599,   637,   677,   718,   761,   805,   851,   898,
    947,   997,   1048,  1101,  1156,  1212,  1270,  1330,  1391,  1453,  1517,  1583,  1651,  1720,  1790,  1863,
    1937,  2013,  2090,  2170,  2250,  2333,  2418,  2504,  2592,  2681,  2773,  2866,  2961,  3058,  3157,  3258,
    3360,  3464,  3570,  3678,  3788,  3900,  4014,  4129,  4247,  4366,  4488,  4611,  4736,  4864,  4993,  5124,
    5257,  5392,  5530,  5669,  5810,  5953,  6099,  6246,  6395,  6547,  6700,  6856,  7014,  7174,  7335,  7500,
    7666,  7834,  8004,  8177,  8352,  8528,  8708,  8889,  9072,  9258,  9445,  9635,  9828,  10022, 10219, 10417,
    10619, 10822, 11028, 11235, 11446, 11658, 11873, 12090, 12309, 12530, 12754, 12980, 13209, 13440, 13673, 13909,
    14146, 14387, 14629, 14874, 15122, 15371, 15623, 15878, 16135, 16394, 16656, 16920, 17187, 17456, 17727, 18001,
    18277, 18556, 18837, 19121, 19407, 19696, 19987, 20281, 20577, 20876, 21177, 21481, 21787, 22096, 22407, 22721,
    23038, 23357, 23678, 24002, 24329, 24658, 24990, 25325, 25662, 26001, 26344, 26688, 27036, 27386, 27739, 28094,
    28452, 28813, 29176, 29542, 29911, 30282, 30656, 31033, 31412, 31794, 32179, 32567, 32957, 33350, 33745, 34143,
    34544, 34948, 35355, 35764, 36176, 36591, 37008, 37429, 37852, 38278, 38706, 39138, 39572, 40009, 40449, 40891,
    41337, 41785, 42236, 42690, 43147, 43606, 44069, 44534, 45002, 45473, 45947, 46423, 46903, 47385, 47871, 48359,
    48850, 49344, 49841, 50341, 50844, 51349, 51858, 52369, 52884, 53401, 53921, 54445, 54971, 55500, 56032, 56567,
    57105, 57646, 58190, 58737, 59287, 59840, 60396, 60955, 61517, 62082, 62650, 63221, 63795, 64372, 64952, 65535,
};

constexpr int64_t One = 65535;
constexpr int64_t Unit = 65536; // of the factors below
// Relative luminance from linear red, green and blue, in 65536ths.
constexpr int64_t Red_Weight = 13933, Green_Weight = 46871, Blue_Weight = 4732;

// The guidelines' thresholds, a little tighter, so that the rounding of the
// shown picture cannot carry a swing past them unseen.
constexpr int64_t Light_Change = 5898;  // 0.09 of the luminance; theirs is 0.1
constexpr int64_t Darker_Below = 53740; // 0.82; theirs is 0.8
constexpr int64_t Red_Change = 3600;    // 17.6 on their scale of 320; theirs is 20
constexpr int64_t Creep = 256;          // a held-back region's step towards the picture

// The linear level whose nearest sRGB level is wanted, in steps of 16 of
// linear light: sRGB levels lie at least 19 apart, so the step's lowest
// level is at most one short.
constexpr int Coarse_Shift = 4;

struct To_Srgb_Table {
    std::array<uint8_t, (One >> Coarse_Shift) + 1> coarse{};
    std::array<int32_t, 256> upper{}; // the first linear level that rounds to the next sRGB level

    To_Srgb_Table() {
        for (int level = 0; level < 255; ++level)
            upper[size_t(level)] = (Linear[level] + Linear[level + 1] + 1) / 2;
        upper[255] = int32_t(One) + 1;
        int level = 0;
        for (size_t step = 0; step < coarse.size(); ++step) {
            while (upper[size_t(level)] <= int32_t(step << Coarse_Shift))
                ++level;
            coarse[step] = uint8_t(level);
        }
    }

    uint8_t operator()(int64_t linear) const {
        int level = coarse[size_t(linear >> Coarse_Shift)];
        while (upper[size_t(level)] <= linear)
            ++level;
        return uint8_t(level);
    }
};

const To_Srgb_Table& To_Srgb() {
    static const To_Srgb_Table table;
    return table;
}

struct Colour {
    int64_t red = 0, green = 0, blue = 0;
};

int64_t Luminance(const Colour& c) {
    return (Red_Weight * c.red + Green_Weight * c.green + Blue_Weight * c.blue) >> 16;
}

int64_t Redness(const Colour& c) { return std::max<int64_t>(0, c.red - c.green - c.blue); }

// The guidelines ask for red at least 0.8 of red, green and blue; 0.75 here.
bool Saturated_Red(const Colour& c) { return c.red > 0 && c.red >= 3 * (c.green + c.blue); }

// from, to, and whether each is a saturated red
using Transition_Rule = bool (*)(int64_t, int64_t, bool, bool);

bool Light_Transition(int64_t from, int64_t to, bool, bool) {
    return std::abs(to - from) >= Light_Change && std::min(from, to) < Darker_Below;
}

bool Red_Transition(int64_t from, int64_t to, bool from_red, bool to_red) {
    return std::abs(to - from) > Red_Change && (from_red || to_red);
}

struct Swing {
    int64_t turn = 0, last = 0;
    int direction = 0; // +1 rising, -1 falling, 0 not yet moved
    int counted = 0;   // the direction of the last transition counted
    bool turn_red = false, last_red = false;
    int64_t recent[2] = {INT32_MIN, INT32_MIN}; // frames of the last two transitions counted, older first

    Swing() = default;
    Swing(int64_t value, bool red) : turn(value), last(value), turn_red(red), last_red(red) {}
};

// What a value would make of the swing.
struct Move {
    int direction;
    int64_t turn;
    bool turn_red;
    bool counted; // a transition the other way from the last one counted
};

Move Consider(const Swing& swing, int64_t value, bool red, Transition_Rule is_transition) {
    if (value == swing.last)
        return {swing.direction, swing.turn, swing.turn_red, false};
    const int moving = value > swing.last ? 1 : -1;
    const bool turned = moving != swing.direction;
    const int64_t turn = turned ? swing.last : swing.turn;
    const bool turn_red = turned ? swing.last_red : swing.turn_red;
    return {moving, turn, turn_red, moving != swing.counted && is_transition(turn, value, turn_red, red)};
}

void Take(Swing& swing, int64_t value, bool red, Transition_Rule is_transition, int64_t frame) {
    const Move move = Consider(swing, value, red, is_transition);
    swing.direction = move.direction;
    swing.turn = move.turn;
    swing.turn_red = move.turn_red;
    swing.last = value;
    swing.last_red = red;
    if (move.counted) {
        swing.counted = move.direction;
        swing.recent[0] = swing.recent[1];
        swing.recent[1] = frame;
    }
}

// The value the swing may show: the one asked for, unless that would make a
// third transition within the second; then a creep towards it, or nothing.
// Where only rises can be held back (redness: a region cannot be made redder
// than its picture), a rise needs room for the fall after it too.
int64_t Allowed(const Swing& swing, int64_t value, bool red, Transition_Rule is_transition, bool falls_held,
                int64_t frame, int frames_per_second) {
    const Move move = Consider(swing, value, red, is_transition);
    int room = 2;
    for (int64_t counted : swing.recent)
        room -= frame - counted < frames_per_second;
    if (!move.counted || room >= (falls_held || move.direction < 0 ? 1 : 2))
        return value;
    const int64_t crept = swing.last + std::clamp(value - swing.last, -Creep, Creep);
    return Consider(swing, crept, red, is_transition).counted ? swing.last : crept;
}

// Linear light scaled towards black, or lifted towards white: c * scale + lift.
struct Light_Map {
    int64_t scale = Unit, lift = 0;

    int64_t operator()(int64_t c) const { return (c * scale + lift) >> 16; }
    Colour operator()(const Colour& c) const { return {(*this)(c.red), (*this)(c.green), (*this)(c.blue)}; }
};

// The map that takes a mean luminance `from` to `to`.
Light_Map Light_To(int64_t from, int64_t to) {
    if (to < from)
        return {(to << 16) / from, 0};
    if (to > from) {
        const int64_t towards_white = ((to - from) << 16) / (One - from);
        return {Unit - towards_white, towards_white * One};
    }
    return {};
}

// Each channel drawn towards the colour's luminance, keeping `keep` of its difference.
Colour Towards_Grey(const Colour& c, int64_t luminance, int64_t keep) {
    return {luminance + ((keep * (c.red - luminance)) >> 16), luminance + ((keep * (c.green - luminance)) >> 16),
            luminance + ((keep * (c.blue - luminance)) >> 16)};
}

}

struct Gentle_Filter::Region {
    Swing light, redness;
};

Gentle_Filter::Gentle_Filter(int frames_per_second) : m_frames_per_second(frames_per_second) {}

Gentle_Filter::~Gentle_Filter() = default;

void Gentle_Filter::frame(uint8_t* pixels, int width, int height, int pitch) {
    const To_Srgb_Table& to_srgb = To_Srgb();
    const int columns = (width + Region_Size - 1) / Region_Size, rows = (height + Region_Size - 1) / Region_Size;
    const bool first = width != m_width || height != m_height;
    if (first) {
        m_width = width;
        m_height = height;
        m_regions.assign(size_t(columns) * size_t(rows), Region{});
    }
    for (int region_y = 0; region_y < rows; ++region_y)
        for (int region_x = 0; region_x < columns; ++region_x) {
            const int left = region_x * Region_Size, right = std::min(width, left + Region_Size);
            const int top = region_y * Region_Size, bottom = std::min(height, top + Region_Size);
            Colour sum;
            for (int y = top; y < bottom; ++y)
                for (const uint8_t* pixel = pixels + size_t(y) * size_t(pitch) + size_t(left) * 4,
                                  *end = pixel + size_t(right - left) * 4;
                     pixel != end; pixel += 4) {
                    sum.blue += Linear[pixel[0]];
                    sum.green += Linear[pixel[1]];
                    sum.red += Linear[pixel[2]];
                }
            const int64_t points = int64_t(right - left) * (bottom - top);
            const Colour mean{sum.red / points, sum.green / points, sum.blue / points};
            Region& region = m_regions[size_t(region_y) * size_t(columns) + size_t(region_x)];
            if (first) {
                region = Region{Swing(Luminance(mean), false), Swing(Redness(mean), Saturated_Red(mean))};
                continue;
            }

            const int64_t light = Luminance(mean);
            const int64_t shown_light =
                Allowed(region.light, light, false, Light_Transition, true, m_frame, m_frames_per_second);
            const Light_Map map = Light_To(light, shown_light);
            const Colour lit = map(mean);
            const int64_t lit_light = Luminance(lit), redness = Redness(lit);
            const int64_t shown_redness =
                Allowed(region.redness, redness, Saturated_Red(lit), Red_Transition, false, m_frame,
                    m_frames_per_second);
            // Less red only: a region cannot be made redder than its picture.
            const int64_t keep =
                shown_redness < redness
                    ? ((shown_redness + lit_light) << 16) / (lit.red - lit.green - lit.blue + lit_light)
                    : Unit;
            const Colour shown = Towards_Grey(lit, lit_light, keep);
            Take(region.light, Luminance(shown), false, Light_Transition, m_frame);
            Take(region.redness, Redness(shown), Saturated_Red(shown), Red_Transition, m_frame);
            if (map.scale == Unit && map.lift == 0 && keep == Unit)
                continue;

            for (int y = top; y < bottom; ++y)
                for (uint8_t *pixel = pixels + size_t(y) * size_t(pitch) + size_t(left) * 4,
                             *end = pixel + size_t(right - left) * 4;
                     pixel != end; pixel += 4) {
                    Colour c = map(Colour{Linear[pixel[2]], Linear[pixel[1]], Linear[pixel[0]]});
                    if (keep != Unit)
                        c = Towards_Grey(c, Luminance(c), keep);
                    pixel[0] = to_srgb(c.blue);
                    pixel[1] = to_srgb(c.green);
                    pixel[2] = to_srgb(c.red);
                }
        }
    ++m_frame;
}

}

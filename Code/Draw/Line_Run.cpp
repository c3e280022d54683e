#include "Line_Run.h"

#include "Colour.h"
#include "Lookup_Table.h"

#include <algorithm>
#include <cstdint>

namespace {

// Adds colour at weight w (0 to 255) to one pixel.
void Add_Weighted(uint32_t& pixel, uint32_t colour, const uint8_t* weights, int w) {
    const uint8_t* row = weights + 256 * w;
    const uint32_t contribution = 0xFF000000u | uint32_t(row[(colour >> 16) & 0xFF]) << 16 |
                                  uint32_t(row[(colour >> 8) & 0xFF]) << 8 | uint32_t(row[colour & 0xFF]);
    pixel = Add_Saturate(contribution, pixel);
}


// floor(a / b) for b > 0.
int64_t Floor_Div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The steps from first to last - 1 of a run, as a run of their own.
Line_Run Part_Of(const Line_Run& run, int first, int last) {
    Line_Run part = run;
    part.start = run.start + first;
    part.count = last - first;
    part.position = int32_t(uint32_t(run.position) + uint32_t(first) * uint32_t(run.step));
    return part;
}

// How many steps k of the run have b = position + k * step at or past
// row * 65536: a tail of the run when b grows, a head when it shrinks.
int Steps_Reaching(const Line_Run& run, int row) {
    const int64_t to_go = int64_t(row) * 65536 - run.position;
    int64_t steps;
    if (run.step > 0)
        steps = run.count - Floor_Div(to_go + run.step - 1, run.step);
    else if (run.step < 0)
        steps = Floor_Div(-to_go, -int64_t(run.step)) + 1;
    else
        steps = to_go <= 0 ? run.count : 0;
    return int(std::clamp<int64_t>(steps, 0, run.count));
}

// The steps whose near pixel lies on rows low to high of a run across the
// rows, as first and last - 1: a run steps over the rows in one direction.
void Steps_On_Rows(const Line_Run& run, int low, int high, int& first, int& last) {
    const int from_low = Steps_Reaching(run, low);
    const int past_high = Steps_Reaching(run, high + 1);
    if (run.step >= 0) {
        first = run.count - from_low;
        last = run.count - past_high;
    } else {
        first = past_high;
        last = from_low;
    }
}

}

void Add_Line_Run_Reference(const Line_Run& run) {
    const uint8_t* weights = s_mul_table->m_data;
    int32_t b = run.position;
    for (int a = run.start; a < run.start + run.count; ++a, b += run.step) {
        const int f = (b >> 8) & 0xFF;
        uint32_t* pixel = run.pixels + a * run.major + (b >> 16) * run.minor;
        Add_Weighted(pixel[0], run.colour, weights, 255 - f);
        Add_Weighted(pixel[run.minor], run.colour, weights, f);
    }
}

void Add_Line_Run_Side(const Line_Run& run, bool far) {
    const uint8_t* weights = s_mul_table->m_data;
    int32_t b = run.position;
    for (int a = run.start; a < run.start + run.count; ++a, b += run.step) {
        const int f = (b >> 8) & 0xFF;
        uint32_t* pixel = run.pixels + a * run.major + (b >> 16) * run.minor;
        if (far)
            Add_Weighted(pixel[run.minor], run.colour, weights, f);
        else
            Add_Weighted(pixel[0], run.colour, weights, 255 - f);
    }
}

void Add_Line_Run(const Line_Run& run) { Add_Line_Run(run, Chosen_Vector_Path()); }

void Add_Line_Run(const Line_Run& run, Vector_Path path) {
    const int done = path == Vector_Path::Plain ? 0 : Add_Line_Run_Vector(run, path);
    if (done < run.count)
        Add_Line_Run_Reference(Part_Of(run, done, run.count));
}

void Add_Line_Run_Rows(const Line_Run& run, int first, int last) {
    if (run.minor == 1) {
        // Down the rows: both pixels of step k lie on row start + k.
        const int from = std::max(first - run.start, 0);
        const int to = std::min(last - run.start, run.count);
        if (from < to)
            Add_Line_Run(Part_Of(run, from, to));
        return;
    }
    // Across the rows: step k's near pixel lies on row b >> 16 and its far
    // one on the row below. Most runs lie wholly inside a band or outside it.
    const int end_row = int32_t(uint32_t(run.position) + uint32_t(run.count - 1) * uint32_t(run.step)) >> 16;
    const int top = std::min(run.position >> 16, end_row);
    const int bottom = std::max(run.position >> 16, end_row) + 1;
    if (bottom < first || top >= last)
        return;
    if (top >= first && bottom < last) {
        Add_Line_Run(run);
        return;
    }
    // A step on the band's last row adds only its near pixel, one on the row
    // above the band only its far one.
    int from, to;
    Steps_On_Rows(run, first, last - 2, from, to);
    if (from < to)
        Add_Line_Run(Part_Of(run, from, to));
    Steps_On_Rows(run, last - 1, last - 1, from, to);
    if (from < to)
        Add_Line_Run_Side(Part_Of(run, from, to), false);
    Steps_On_Rows(run, first - 1, first - 1, from, to);
    if (from < to)
        Add_Line_Run_Side(Part_Of(run, from, to), true);
}

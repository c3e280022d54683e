#include "Span_Check.h"

#include "Show_Position.h"

#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The music's own clock and the frames drawn to it agree to within a row or
// two; a still this close after the end is left to the render to find.
constexpr double Allowance_Seconds = 0.5;

std::string Seconds_Text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}

void Check_Span_In_Show(const Capture_Options& options) {
    if (options.stills.empty() && !options.from)
        return;
    // Nothing before --from is written: such a still would take the first
    // frame after it instead.
    for (const Still_Request& still : options.stills)
        if (options.from && still.at_row &&
            (still.order < options.from_order || (still.order == options.from_order && still.row < options.from_row)))
            throw Usage_Error(still.option + " comes before --from " + std::to_string(options.from_order) + ":" +
                              std::to_string(options.from_row));
    std::ifstream file(std::filesystem::path(options.data_directory) / "tekno.xm", std::ios::binary);
    std::unique_ptr<openmpt::module> module;
    try {
        std::ostringstream log;
        module = std::make_unique<openmpt::module>(file, log);
    } catch (const std::exception&) {
        return;
    }
    module->set_repeat_count(0);
    // The show ends as the music reaches order 36, or where the module ends.
    double end = module->get_duration_seconds();
    if (module->get_num_orders() > Closing_Order)
        end = std::min(end, module->set_position_order_row(Closing_Order, 0));
    const double fps = options.frames_per_second;

    double from_seconds = 0.0;
    if (options.from) {
        const std::string from =
            "--from " + std::to_string(options.from_order) + ":" + std::to_string(options.from_row);
        if (options.from_order >= module->get_num_orders())
            throw Usage_Error("--from: the module has only " + std::to_string(module->get_num_orders()) + " orders");
        const int rows = module->get_pattern_num_rows(module->get_order_pattern(options.from_order));
        if (options.from_row >= rows)
            throw Usage_Error(from + ": order " + std::to_string(options.from_order) + " has only " +
                              std::to_string(rows) + " rows");
        // A row the music never plays, skipped by a jump, is found at the end.
        const double row_seconds = module->set_position_order_row(options.from_order, options.from_row);
        if (row_seconds >= end)
            throw Usage_Error(from + " is never played: the show ends at " + Seconds_Text(end));
        // Frame 0 is the letterbox picture; the music starts with frame 1.
        from_seconds = 1.0 / fps + row_seconds;
    }

    const double show_bound = end + 1.0 / fps + Allowance_Seconds;
    const double cut_seconds = from_seconds + double(options.frames - 1) / fps;
    const bool cut = options.frames != 0 && cut_seconds < show_bound;
    const double last_frame_seconds = cut ? cut_seconds : show_bound;

    for (const Still_Request& still : options.stills) {
        if (!still.at_row && still.seconds + Allowance_Seconds < from_seconds)
            throw Usage_Error(still.option + " comes before --from " + std::to_string(options.from_order) + ":" +
                              std::to_string(options.from_row) + " (" + Seconds_Text(from_seconds) + ")");
        double seconds = still.seconds;
        if (still.at_row) {
            if (still.order >= module->get_num_orders())
                throw Usage_Error(still.option + ": the module has only " +
                                  std::to_string(module->get_num_orders()) + " orders");
            seconds = 1.0 / fps + module->set_position_order_row(still.order, still.row) -
                      (cut ? Allowance_Seconds : 0.0);
        }
        // The frame shown at a time is the last one presented at or before it.
        const double frame_seconds = std::floor(seconds * fps + 1e-6) / fps;
        if (frame_seconds <= last_frame_seconds + 1e-9)
            continue;
        if (cut)
            throw Usage_Error(still.option + " comes after the last of --frames " +
                              std::to_string(options.frames) + " (" + Seconds_Text(last_frame_seconds) + ")");
        throw Usage_Error(still.option + " comes after the end of the show (" + Seconds_Text(end) + ")");
    }
}

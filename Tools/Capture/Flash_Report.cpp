/*
 * Writes a CSV line per analysed frame and gathers failing frames into spans of consecutive frames
 * of one scene slot, which write_summary prints with per-scene totals. The analysis is made with
 * the first frame. The CSV goes to an Output_File that finish closes and commit puts in place, and
 * the summary is written only after that commit succeeds. Any failed CSV write throws with the
 * path and errno's message.
 */
#include "Flash_Report.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <stdexcept>

namespace {

std::string Scene_Name(int slot) {
    static const char* const Names[] = {"wire figure", "tunnel", "warped picture", "drum finale"};
    // Any slot outside 0 to 3, negative ones included, is reported as the letterbox picture.
    return slot >= 0 && slot < 4 ? Names[slot] : "letterbox picture";
}

}

Flash_Report::Flash_Report(std::string path, std::FILE* summary) : m_file(std::move(path)), m_summary(summary) {
    if (std::fputs("frame,order:row,slot,luminance_area,red_area,luminance_transitions,red_transitions,verdict\n",
                   m_file.stream()) < 0)
        fail();
}

void Flash_Report::fail() { throw std::runtime_error("cannot write " + m_file.path() + ": " + std::strerror(errno)); }

void Flash_Report::frame(const Shown_Frame& frame) {
    // The first frame's rate is kept for all later frames.
    if (!m_analysis)
        m_analysis = std::make_unique<Flash_Analysis>(frame.frames_per_second);
    const Flash_Reading reading = m_analysis->frame(frame.pixels, frame.width, frame.height, frame.pitch);
    if (std::fprintf(m_file.stream(), "%" PRIu64 ",%d:%d,%d,%.4f,%.4f,%d,%d,%s\n", frame.index, frame.order,
                     frame.row, frame.slot, reading.luminance_area, reading.red_area, reading.luminance_transitions,
                     reading.red_transitions, Verdict_Name(reading.verdict)) < 0)
        fail();
    // Warnings appear only in the CSV; spans and totals take failure and extended failure frames.
    if (reading.verdict != Flash_Verdict::failure && reading.verdict != Flash_Verdict::extended_failure)
        return;
    ++m_failing[frame.slot];
    if (reading.verdict == Flash_Verdict::extended_failure)
        ++m_extended[frame.slot];
    // Only the same slot at the very next index extends a span; e.g. failing frames 100, 101 and
    // 103 of one slot make spans 100-101 and 103-103.
    if (!m_spans.empty() && m_spans.back().slot == frame.slot && m_spans.back().last + 1 == frame.index) {
        Span& span = m_spans.back();
        span.last = frame.index;
        span.last_order = frame.order;
        span.last_row = frame.row;
    } else {
        m_spans.push_back(Span{frame.slot, frame.index, frame.index, frame.order, frame.row, frame.order,
                               frame.row, frame.frames_per_second});
    }
}

void Flash_Report::write_summary() {
    if (m_spans.empty()) {
        std::fprintf(m_summary, "zizo-capture: flashes: no failure\n");
        return;
    }
    std::fprintf(m_summary, "zizo-capture: flashes: failing spans (more than 3 flashes a second, or 2 to 3 "
                            "kept up for 5 s):\n");
    for (const Span& span : m_spans) {
        const double rate = span.frames_per_second;
        // Times run from the first frame's start to the last frame's end, so span 100-101 at 50
        // fps prints 2.00-2.04 s, lasting 0.04 s.
        std::fprintf(m_summary, "  %-17s %2d:%02d-%2d:%02d  %7.2f-%7.2f s  %5.2f s\n", Scene_Name(span.slot).c_str(),
                     span.first_order, span.first_row, span.last_order, span.last_row, double(span.first) / rate,
                     double(span.last + 1) / rate, double(span.last + 1 - span.first) / rate);
    }
    // The first span's rate converts every scene's frame counts.
    const double rate = m_spans.front().frames_per_second;
    std::string totals;
    for (const auto& [slot, frames] : m_failing) {
        char text[96];
        std::snprintf(text, sizeof text, "%s%s %.2f s (%.2f s extended)", totals.empty() ? "" : ", ",
                      Scene_Name(slot).c_str(), double(frames) / rate, double(m_extended[slot]) / rate);
        totals += text;
    }
    std::fprintf(m_summary, "zizo-capture: flashes: failing by scene: %s\n", totals.c_str());
}

void Flash_Report::finish() { m_file.close(); }

void Flash_Report::commit() {
    m_file.commit();
    write_summary();
}

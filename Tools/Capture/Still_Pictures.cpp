/*
 * Takes PNG stills of frames as they pass. Each frame is tested against every request still
 * pending; a due request is written at once to its own Output_File and dropped from the list.
 * finish closes the files and fails when any request never came due, and commit then puts all of
 * them in place. The position of the last frame seen is kept only for that failure message.
 */
#include "Still_Pictures.h"

#include "Output_Check.h"
#include "Png_File.h"
#include "Show_Position.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

bool Is_Due(const Still_Request& request, const Shown_Frame& frame) {
    if (request.at_row)
        return At_Or_Past({frame.order, frame.row}, {request.order, request.row});
    // The frame shown at t is the last one presented at or before t; the
    // small allowance keeps 0.1 s at 60 fps on frame 6 despite rounding.
    return double(frame.index) >= std::floor(request.seconds * frame.frames_per_second + 1e-6);
}

std::string Describe(const Still_Request& request) {
    char text[64];
    if (request.at_row)
        std::snprintf(text, sizeof text, "order %d row %d", request.order, request.row);
    else
        std::snprintf(text, sizeof text, "%.3f s", request.seconds);
    return text;
}

}

Still_Pictures::Still_Pictures(std::vector<Still_Request> requests) : m_pending(std::move(requests)) {
    // Every path is checked up front, so a bad one fails before the show plays.
    for (const Still_Request& request : m_pending)
        Check_Writable_File(request.path);
}

void Still_Pictures::frame(const Shown_Frame& frame) {
    const bool first = !m_seen;
    m_seen = true;
    // erase returns the next request, so several requests due on the same frame each get a
    // picture.
    for (auto request = m_pending.begin(); request != m_pending.end();) {
        // A capture that writes from a later frame (--from) never saw the
        // frame shown at that time.
        if (first && !request->at_row && Is_Due(*request, frame) &&
            double(frame.index) > std::floor(request->seconds * frame.frames_per_second + 1e-6))
            throw std::runtime_error(request->option + " comes before the first frame written, at " +
                                     Describe(Still_Request{false, frame.seconds(), 0, 0, "", ""}));
        if (Is_Due(*request, frame)) {
            m_taken.push_back(std::make_unique<Output_File>(request->path));
            Write_Png(*m_taken.back(), frame.pixels, frame.width, frame.height, frame.pitch);
            request = m_pending.erase(request);
        } else {
            ++request;
        }
    }
    m_end_seconds = frame.seconds();
    m_end_order = frame.order;
    m_end_row = frame.row;
}

void Still_Pictures::finish() {
    for (auto& still : m_taken)
        still->close();
    if (m_pending.empty())
        return;
    char end[96];
    std::snprintf(end, sizeof end, "the capture ended at %.3f s, order %d row %d", m_end_seconds, m_end_order,
                  m_end_row);
    throw std::runtime_error("no still at " + Describe(m_pending.front()) + ": " + end);
}

void Still_Pictures::commit() {
    for (auto& still : m_taken)
        still->commit();
}

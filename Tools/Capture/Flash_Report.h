#pragma once

// The flash analysis of the captured show: a line per frame in a CSV file,
// and when the show has ended, the spans that fail, scene by scene, on the
// summary stream.

#include "Flash_Analysis.h"
#include "Frame_Sink.h"
#include "Output_File.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Flash_Report : public Frame_Sink {
public:
    // Creates the file now, so that an unwritable path fails before the show.
    Flash_Report(std::string path, std::FILE* summary);
    void frame(const Shown_Frame& frame) override;
    void finish() override;
    void commit() override;

private:
    // Frames in a row of one scene that fail, or fail by lasting.
    struct Span {
        int slot;
        uint64_t first, last;
        int first_order, first_row, last_order, last_row;
        int frames_per_second;
    };

    void fail();
    void write_summary();

    Output_File m_file;
    std::FILE* m_summary;
    std::unique_ptr<Flash_Analysis> m_analysis; // made with the first frame's rate
    std::vector<Span> m_spans;
    std::map<int, uint64_t> m_failing, m_extended; // frames by scene slot
};

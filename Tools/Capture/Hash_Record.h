#pragma once

// The show's record: a line per frame with its number, the order and row
// heard, the scene slot and a hash of the picture, then a line hashing every
// sample. Two captures agree exactly when their records do.

#include "Frame_Sink.h"
#include "Show_Hash.h"

#include <ostream>
#include <string>

class Hash_Record : public Frame_Sink {
public:
    explicit Hash_Record(std::ostream& out);
    void frame(const Shown_Frame& frame) override;
    void finish() override;

    static std::string Frame_Line(const Shown_Frame& frame);

private:
    std::ostream& m_out;
    Show_Hash m_sound;
    uint64_t m_sample_frames = 0;
};

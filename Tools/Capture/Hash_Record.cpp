/*
 * Writes a header, then a line per frame whose picture hash is 16 zero-padded hex digits, while
 * folding every frame's sound bytes into one running hash; finish adds the sound line with the
 * total sample frames and flushes the stream.
 */
#include "Hash_Record.h"

#include <cinttypes>
#include <cstdio>

Hash_Record::Hash_Record(std::ostream& out) : m_out(out) {
    m_out << "# frame order:row slot picture-hash; last line: sound sample-hash sample-frames\n";
}

std::string Hash_Record::Frame_Line(const Shown_Frame& frame) {
    char line[96];
    std::snprintf(line, sizeof line, "%" PRIu64 " %d:%d %d %016" PRIx64, frame.index, frame.order, frame.row,
                  frame.slot, Hash_Frame(frame.pixels, frame.width, frame.height, frame.pitch));
    return line;
}

void Hash_Record::frame(const Shown_Frame& frame) {
    m_out << Frame_Line(frame) << '\n';
    // Four bytes are hashed per sample frame.
    m_sound.add(reinterpret_cast<const uint8_t*>(frame.samples), frame.sample_frames * 4);
    m_sample_frames += frame.sample_frames;
}

void Hash_Record::finish() {
    char line[64];
    std::snprintf(line, sizeof line, "sound %016" PRIx64 " %" PRIu64, m_sound.value(), m_sample_frames);
    m_out << line << '\n';
    m_out.flush();
}

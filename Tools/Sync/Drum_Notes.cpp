/*
 * Finds when each drum note of a module starts by walking the order list row by row and keeping a
 * running sample count of where each row begins. Each row is scanned twice: first for speed, tempo
 * and refused effects, so that an Fxx on any channel sets the whole row's length, then for notes.
 * During that pass each channel remembers its last instrument number. The notes are sorted by time
 * at the end.
 */
#include "Drum_Notes.h"

#include "Module_Player.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int Sample_Rate = Platform::Module_Player::Sample_Rate;
constexpr uint8_t Jump = 0xB, Pattern_Break = 0xD, Extended = 0xE, Speed_Or_Tempo = 0xF;

// Compares the whole instrument name exactly, case included, against the list.
bool Is_Drum(const std::string& name) {
    static const char* const drums[] = {"kick", "snare", "clap", "closed hat", "open hat", "crash", "tom", "rim"};
    return std::find(std::begin(drums), std::end(drums), name) != std::end(drums);
}

void Refuse(const char* what) { throw std::invalid_argument(std::string("drum notes: ") + what); }

}  // namespace

std::vector<Drum_Note> Drum_Notes(const Xm_Module& module) {
    std::vector<Drum_Note> notes;
    std::vector<int> instrument_of(size_t(module.channels), 0);  // a note without one plays the last
    int speed = module.speed, tempo = module.bpm;
    uint64_t row_start = 0;  // in samples
    for (size_t order = 0; order < module.orders.size(); ++order) {
        if (module.orders[order] >= module.patterns.size()) Refuse("an order names a missing pattern");
        const Xm_Pattern& pattern = module.patterns[module.orders[order]];
        for (int row = 0; row < pattern.m_rows; ++row) {
            // The row's speed and tempo hold from its own first tick.
            for (int channel = 0; channel < pattern.m_channels; ++channel) {
                const Xm_Cell& cell = pattern.at(row, channel);
                const int high = cell.parameter >> 4;
                if (cell.effect == Jump || cell.effect == Pattern_Break ||
                    (cell.effect == Extended && (high == 0x6 || high == 0xE)))
                    Refuse("a row jumps, loops or waits");
                if (cell.effect == Speed_Or_Tempo) {
                    if (cell.parameter == 0) Refuse("F00 stops the module");
                    (cell.parameter < 0x20 ? speed : tempo) = cell.parameter;
                }
            }
            // The player counts a tick in whole samples, dropping the fraction.
            const uint64_t tick = uint64_t(Sample_Rate * 5 / 2 / tempo);
            for (int channel = 0; channel < pattern.m_channels; ++channel) {
                const Xm_Cell& cell = pattern.at(row, channel);
                if (cell.instrument) instrument_of[size_t(channel)] = cell.instrument;
                const int instrument = instrument_of[size_t(channel)];
                if (cell.note == 0 || cell.note == Xm_Key_Off || instrument == 0 ||
                    size_t(instrument) > module.instruments.size())
                    continue;
                // Instrument numbers count from 1, so number 1 names the first entry.
                const std::string& name = module.instruments[size_t(instrument) - 1].name;
                // EDx delays the note by x ticks: at speed 6, ED3 starts the note three ticks into
                // its row.
                const int delay = cell.effect == Extended && cell.parameter >> 4 == 0xD ? cell.parameter & 0xF : 0;
                // A delay of a whole row or more: the note never sounds.
                if (!Is_Drum(name) || delay >= speed) continue;
                notes.push_back(Drum_Note{int(order), row, name, double(row_start + uint64_t(delay) * tick) / Sample_Rate});
            }
            // The row's length uses the speed and tempo just read. At 44100 Hz and tempo 125 a
            // tick is 220500 / 2 / 125 = 882 samples, and speed 6 makes 5292. At tempo 130 the
            // tick rounds down from 848.07 to 848.
            row_start += uint64_t(speed) * tick;
        }
    }
    // Within a row, a delayed note can come out later than a plain note on a later channel. The
    // stable sort keeps channel order among equal times.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Drum_Note& a, const Drum_Note& b) { return a.seconds < b.seconds; });
    return notes;
}

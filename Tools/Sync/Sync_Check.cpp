/*
 * Pairs each flash onset found in the captured frames with the drum note closest to it in time,
 * then summarises the pairs per scene or one at a time. Match_Flashes depends on the notes being
 * sorted by seconds, as Drum_Notes returns them, because it binary-searches them. The table and
 * the one-line description share the scene names, indexed by a frame's slot.
 */
#include "Sync_Check.h"

#include "Flash_Onsets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool Has_Note(const std::vector<Drum_Note>& notes, int order, int row) {
    return std::any_of(notes.begin(), notes.end(),
                       [&](const Drum_Note& note) { return note.order == order && note.row == row; });
}

const char* const Scene_Names[] = {"wire figure", "tunnel", "warped picture", "drum finale"};

}  // namespace

std::vector<Flash_Sync> Match_Flashes(const std::vector<Frame_Light>& frames, const std::vector<Drum_Note>& notes) {
    std::vector<Flash_Sync> flashes;
    // With no notes there is nothing to pair a flash with, so no flashes are kept.
    if (notes.empty()) return flashes;
    for (size_t index : Flash_Onsets(frames)) {
        const Frame_Light& frame = frames[index];
        if (frame.row == 0 && !Has_Note(notes, frame.order, 0)) continue;
        const auto after = std::lower_bound(notes.begin(), notes.end(), frame.seconds,
                                            [](const Drum_Note& note, double seconds) { return note.seconds < seconds; });
        // Starts from the first note at or after the flash, or from the last note when all notes
        // are earlier. An earlier note wins only when it is strictly closer. So with notes at 1.00
        // s and 1.20 s, a flash at 1.10 s pairs with the later note, at offset -0.10 s.
        auto nearest = after == notes.end() ? after - 1 : after;
        if (after != notes.begin() && frame.seconds - (after - 1)->seconds < nearest->seconds - frame.seconds)
            nearest = after - 1;
        flashes.push_back(Flash_Sync{frame, *nearest, frame.seconds - nearest->seconds});
    }
    return flashes;
}

std::string Sync_Table(const std::vector<Flash_Sync>& flashes) {
    std::string table = "| scene | flashes | median offset (picture - sound) | within one frame of its note |\n"
                        "|---|---|---|---|\n";
    // Only slots 0 to 3 have names, and flashes in any other slot are left out of the table.
    for (int slot = 0; slot < 4; ++slot) {
        std::vector<double> offsets;
        for (const Flash_Sync& flash : flashes)
            if (flash.frame.slot == slot) offsets.push_back(flash.offset);
        if (offsets.empty()) continue;
        std::sort(offsets.begin(), offsets.end());
        const size_t half = offsets.size() / 2;
        // Offsets of -4, 2, 6 and 10 ms give half = 2 and a median of (2 + 6) / 2 = 4 ms.
        const double median = offsets.size() % 2 ? offsets[half] : (offsets[half - 1] + offsets[half]) / 2;
        const auto within = std::count_if(offsets.begin(), offsets.end(),
                                          [](double offset) { return std::fabs(offset) <= Within_One_Frame; });
        char line[160];
        std::snprintf(line, sizeof line, "| %s | %zu | %+.1f ms | %.0f%% |\n", Scene_Names[slot], offsets.size(),
                      median * 1000, 100.0 * double(within) / double(offsets.size()));
        table += line;
    }
    return table;
}

std::string Describe(const Flash_Sync& flash) {
    char line[200];
    std::snprintf(line, sizeof line, "frame %llu (%s, %d:%02d heard): %+.1f ms from the %s of %d:%02d",
                  static_cast<unsigned long long>(flash.frame.index), Scene_Names[flash.frame.slot], flash.frame.order,
                  flash.frame.row, flash.offset * 1000, flash.note.instrument.c_str(), flash.note.order,
                  flash.note.row);
    return line;
}

#include "Flash_Onsets.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Entrance_Frames = 3;
constexpr int Noise_Reach = 30;
constexpr double Noise_Percentile = 0.9;
constexpr double Above_Noise = 2.0;
constexpr double Least_Rise = 1.0;
constexpr double Sudden = 2.0;
constexpr double Held = 1.0 / 3.0;
constexpr double Inverted_Fall = 0.1;
constexpr size_t Same_Flash_Frames = 4;

}  // namespace

std::vector<size_t> Flash_Onsets(const std::vector<Frame_Light>& frames) {
    std::vector<double> rise(frames.size(), 0.0);
    std::vector<int> in_scene(frames.size(), 0);  // frames of the same scene up to this one
    for (size_t i = 1; i < frames.size(); ++i) {
        rise[i] = frames[i].light - frames[i - 1].light;
        in_scene[i] = frames[i].slot == frames[i - 1].slot ? in_scene[i - 1] + 1 : 0;
    }
    std::vector<size_t> onsets;
    std::vector<double> around;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        if (in_scene[i] < Entrance_Frames || rise[i] < Least_Rise || rise[i] < Sudden * rise[i - 1] ||
            frames[i + 1].light - frames[i - 1].light < Held * rise[i])
            continue;
        around.clear();
        for (size_t j = i > Noise_Reach ? i - Noise_Reach : 1; j <= std::min(i + Noise_Reach, frames.size() - 1); ++j)
            if (j != i) around.push_back(std::abs(rise[j]));
        const auto at = around.begin() + long(Noise_Percentile * double(around.size() - 1));
        std::nth_element(around.begin(), at, around.end());
        const double least = Above_Noise * *at;
        if (rise[i] <= least) continue;
        // Two sudden falls before the rise, each above the noise and a tenth
        // of the rise: the dark frame and the white one shown inverted,
        // which the flash began on.
        const double fall = std::max(least, Inverted_Fall * rise[i]);
        const size_t onset = i >= 3 && -rise[i - 1] > fall && -rise[i - 2] > fall ? i - 1 : i;
        if (!onsets.empty() && onset - onsets.back() <= Same_Flash_Frames) continue;
        onsets.push_back(onset);
    }
    return onsets;
}

#include "Bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Every index is worked on exactly once, whatever the split, and the bands
// of more than one thread really run on other threads, whether the helpers
// are still spinning for the next round or have gone to sleep.
TEST(Bands, EveryIndexOnceOnAnyNumberOfThreads) {
    for (int threads : {1, 2, 3, 5}) {
        Platform::Set_Band_Threads(threads);
        EXPECT_EQ(Platform::Band_Threads(), threads);
        for (int count : {0, 1, 2, 4, 23, 100}) {
            std::vector<std::atomic<int>> visits(size_t(count) + 1);
            std::atomic<int> elsewhere{0};
            const std::thread::id caller = std::this_thread::get_id();
            for (int round = 0; round < 20; ++round) {
                if (round % 5 == 4)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                Platform::Run_In_Bands(count, [&](int first, int last) {
                    EXPECT_LT(first, last);
                    if (std::this_thread::get_id() != caller)
                        ++elsewhere;
                    for (int i = first; i < last; ++i)
                        ++visits[size_t(i)];
                });
            }
            for (int i = 0; i <= count; ++i)
                ASSERT_EQ(visits[size_t(i)], i < count ? 20 : 0) << threads << " threads, " << count << ": " << i;
            EXPECT_EQ(elsewhere > 0, threads > 1 && count > 0) << threads << " threads, " << count;
        }
    }
    Platform::Set_Band_Threads(1);
}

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
        Bands::Set_Band_Threads(threads);
        EXPECT_EQ(Bands::Band_Threads(), threads);
        for (int count : {0, 1, 2, 4, 23, 100}) {
            std::vector<std::atomic<int>> visits(size_t(count) + 1);
            std::atomic<int> elsewhere{0};
            const std::thread::id caller = std::this_thread::get_id();
            for (int round = 0; round < 20; ++round) {
                if (round % 5 == 4)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                Bands::Run_In_Bands(count, [&](int first, int last) {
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
    Bands::Set_Band_Threads(1);
}

// Work aside is done step by step, one step at a time and in order, by a
// helper between bands or by the caller at the finish; with no helper, all
// at the finish.
TEST(Bands, WorkAsideIsDoneOnceInOrderWhileBandsGoOn) {
    for (int threads : {1, 2, 3}) {
        Bands::Set_Band_Threads(threads);
        for (int piece = 0; piece < 30; ++piece) {
            std::vector<int> steps;
            std::atomic<int> taken{0}, inside{0};
            std::atomic<bool> elsewhere{false};
            const std::thread::id caller = std::this_thread::get_id();
            Bands::Start_Aside([&] {
                EXPECT_EQ(inside.fetch_add(1), 0);
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                steps.push_back(int(steps.size()));
                ++taken;
                std::this_thread::sleep_for(std::chrono::microseconds(10));
                inside.fetch_sub(1);
                return steps.size() < 40;
            });
            if (threads == 1) {
                EXPECT_TRUE(steps.empty());
            }
            for (int round = 0; round < piece % 4; ++round)
                Bands::Run_In_Bands(10, [](int, int) { std::this_thread::sleep_for(std::chrono::microseconds(50)); });
            // A helper with no bands takes it up unasked (the caller waits
            // for that, however loaded the machine).
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (threads > 1 && piece % 3 == 0 && taken == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            Bands::Finish_Aside();
            ASSERT_EQ(steps.size(), 40u) << threads << " threads, piece " << piece;
            for (size_t i = 0; i < steps.size(); ++i)
                ASSERT_EQ(steps[i], int(i));
            if (threads == 1) {
                EXPECT_FALSE(elsewhere);
            } else if (piece % 3 == 0) {
                EXPECT_TRUE(elsewhere) << threads << " threads, piece " << piece;
            }
        }
    }
    Bands::Set_Band_Threads(1);
}

// A thread that gets through its rows slower is given fewer of them, though
// never so few that its speed could not be seen again.
TEST(Bands, BandsFollowTheThreadsSpeeds) {
    Bands::Set_Band_Threads(2);
    const std::thread::id caller = std::this_thread::get_id();
    int callers_rows = 0;
    for (int round = 0; round < 300; ++round) {
        Bands::Run_In_Bands(100, [&](int first, int last) {
            const bool slow = std::this_thread::get_id() == caller;
            if (slow)
                callers_rows = last - first;
            std::this_thread::sleep_for(std::chrono::microseconds((slow ? 40 : 10) * (last - first)));
        });
    }
    EXPECT_LE(callers_rows, 40);
    EXPECT_GE(callers_rows, 24);
    Bands::Set_Band_Threads(1);
}

#include "Bands.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

// A frame's bands come a few tens of microseconds apart, far less than a
// sleeping thread takes to wake, so the waits spin this long before they
// sleep.
constexpr auto Spin_Time = std::chrono::microseconds(200);

void Pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Spins until ready() or Spin_Time is up; says whether ready() came. With
// more threads than processors a spinning thread holds up the one it waits
// for, so then it only looks.
template <class Ready>
bool Spin_For(const Ready& ready, bool spin) {
    if (!spin)
        return ready();
    const Clock::time_point until = Clock::now() + Spin_Time;
    for (int tries = 1;; ++tries) {
        if (ready())
            return true;
        if (tries % 64 == 0 && Clock::now() > until)
            return false;
        Pause();
    }
}

// Helpers wait for a new round, take their band of it, and report back.
class Band_Pool {
public:
    explicit Band_Pool(int threads)
        : m_threads(threads), m_spin(threads <= int(std::thread::hardware_concurrency())) {
        for (int band = 1; band < threads; ++band)
            m_helpers.emplace_back([this, band] { help(band); });
    }

    ~Band_Pool() {
        m_stopping = true;
        wake(m_start);
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    int threads() const { return m_threads; }

    void run(int count, const std::function<void(int, int)>& work) {
        m_work = &work;
        m_count = count;
        m_unfinished = m_threads - 1;
        m_round.fetch_add(1, std::memory_order_release);
        wake(m_start);
        do_band(0, count, work);
        auto finished = [this] { return m_unfinished.load(std::memory_order_acquire) == 0; };
        if (!Spin_For(finished, m_spin)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, finished);
        }
    }

private:
    void do_band(int band, int count, const std::function<void(int, int)>& work) const {
        const int first = int(int64_t(count) * band / m_threads);
        const int last = int(int64_t(count) * (band + 1) / m_threads);
        if (first < last)
            work(first, last);
    }

    // A sleeper checks its condition under the mutex, so taking the mutex
    // between the change and the notification loses no wake-up.
    void wake(std::condition_variable& sleepers) {
        { std::lock_guard<std::mutex> lock(m_mutex); }
        sleepers.notify_all();
    }

    void help(int band) {
        uint64_t seen = 0;
        for (;;) {
            auto started = [&] { return m_stopping || m_round.load(std::memory_order_acquire) != seen; };
            if (!Spin_For(started, m_spin)) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, started);
            }
            if (m_stopping)
                return;
            seen = m_round.load(std::memory_order_acquire);
            do_band(band, m_count, *m_work);
            if (m_unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1)
                wake(m_done);
        }
    }

    const int m_threads;
    const bool m_spin;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    // Written before the round is raised, read after it is seen.
    const std::function<void(int, int)>* m_work = nullptr;
    int m_count = 0;
    std::atomic<int> m_unfinished{0};
    std::atomic<uint64_t> m_round{0};
    std::atomic<bool> m_stopping{false};
};

std::unique_ptr<Band_Pool>& Pool() {
    static std::unique_ptr<Band_Pool> pool;
    return pool;
}

}

void Set_Band_Threads(int threads) {
    Pool().reset();
    if (threads > 1)
        Pool() = std::make_unique<Band_Pool>(threads);
}

int Band_Threads() { return Pool() ? Pool()->threads() : 1; }

void Run_In_Bands(int count, const std::function<void(int, int)>& work) {
    if (Pool())
        Pool()->run(count, work);
    else if (count > 0)
        work(0, count);
}

}

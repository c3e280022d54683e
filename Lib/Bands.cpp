#include "Bands.h"

#include <algorithm>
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

namespace Bands {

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
        : m_threads(threads), m_spin(threads <= int(std::thread::hardware_concurrency())),
          m_weights(size_t(threads), 1.0 / threads), m_edges(size_t(threads) + 1), m_seconds(size_t(threads)),
          m_aside_during_round(size_t(threads)) {
        for (int band = 1; band < threads; ++band)
            m_helpers.emplace_back([this, band] { help(band); });
    }

    ~Band_Pool() {
        finish_aside();
        m_stopping = true;
        wake(m_start);
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    int threads() const { return m_threads; }

    void run(int count, const std::function<void(int, int)>& work) {
        m_work = &work;
        double edge = 0.0;
        for (size_t band = 0; band < m_weights.size(); ++band) {
            m_edges[band] = int(edge * count);
            edge += m_weights[band];
        }
        m_edges.back() = count;
        m_unfinished = m_threads - 1;
        for (std::atomic<int64_t>& nanoseconds : m_aside_during_round)
            nanoseconds.store(0, std::memory_order_relaxed);
        m_started = Clock::now();
        m_round.fetch_add(1, std::memory_order_release);
        wake(m_start);
        do_band(0);
        auto finished = [this] { return m_unfinished.load(std::memory_order_acquire) == 0; };
        if (!Spin_For(finished, m_spin)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, finished);
        }
        // Work aside that a helper did in the round, after its band while
        // the others were still on theirs, kept it as busy as a band would.
        for (size_t band = 1; band < m_seconds.size(); ++band)
            m_seconds[band] += 1e-9 * double(m_aside_during_round[band].exchange(0, std::memory_order_relaxed));
        resize_bands(count);
    }

    void start_aside(std::function<bool()> step) {
        finish_aside();
        m_aside = std::move(step);
        m_aside_state.store(Aside_Waiting, std::memory_order_release);
        wake(m_start);
    }

    // Takes the work aside back between two of its steps and does the rest.
    void finish_aside() {
        for (;;) {
            int state = m_aside_state.load(std::memory_order_acquire);
            if (state == Aside_None)
                return;
            if (state == Aside_Waiting &&
                m_aside_state.compare_exchange_weak(state, Aside_Taken, std::memory_order_acquire)) {
                while (m_aside()) {
                }
                m_aside = nullptr;
                m_aside_state.store(Aside_None, std::memory_order_release);
                return;
            }
            Pause();
        }
    }

private:
    // Timed from the start of the round, so that a helper's waking and the
    // work it had aside count as its own.
    void do_band(int band) {
        const int first = m_edges[size_t(band)];
        const int last = m_edges[size_t(band) + 1];
        if (first < last)
            (*m_work)(first, last);
        m_seconds[size_t(band)] = std::chrono::duration<double>(Clock::now() - m_started).count();
    }

    // Each thread's share moves towards what it got through in the round, so
    // that the bands of later rounds end together. Rounds too short to time
    // are left out, and no share falls so low that it could not be measured
    // again.
    void resize_bands(int count) {
        constexpr double Least_Round = 5e-6, Rate = 0.05;
        if (*std::max_element(m_seconds.begin(), m_seconds.end()) < Least_Round || count <= 0)
            return;
        std::vector<double> speed(m_weights.size());
        double total = 0.0;
        for (size_t band = 0; band < speed.size(); ++band) {
            const double share = double(m_edges[band + 1] - m_edges[band]) / count;
            speed[band] = share / std::max(m_seconds[band], 1e-7);
            total += speed[band];
        }
        if (total <= 0.0)
            return;
        double sum = 0.0;
        for (size_t band = 0; band < speed.size(); ++band) {
            const double even = 1.0 / m_threads;
            m_weights[band] += Rate * (speed[band] / total - m_weights[band]);
            m_weights[band] = std::clamp(m_weights[band], 0.5 * even, 1.5 * even);
            sum += m_weights[band];
        }
        for (double& weight : m_weights)
            weight /= sum;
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
            auto started = [&] {
                return m_stopping || m_round.load(std::memory_order_acquire) != seen ||
                       m_aside_state.load(std::memory_order_acquire) == Aside_Waiting;
            };
            if (!Spin_For(started, m_spin)) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, started);
            }
            if (m_stopping)
                return;
            // A round comes before the work aside, which waits between steps.
            if (m_round.load(std::memory_order_acquire) != seen) {
                seen = m_round.load(std::memory_order_acquire);
                do_band(band);
                if (m_unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    wake(m_done);
                continue;
            }
            int waiting = Aside_Waiting;
            if (m_aside_state.compare_exchange_strong(waiting, Aside_Stepping, std::memory_order_acquire)) {
                const Clock::time_point step_start = Clock::now();
                const bool more = m_aside();
                m_aside_state.store(more ? Aside_Waiting : Aside_None, std::memory_order_release);
                m_aside_during_round[size_t(band)].fetch_add(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - step_start).count(),
                    std::memory_order_relaxed);
            }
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
    Clock::time_point m_started;
    // The caller's alone: each thread's share of the rows, and where the
    // bands of a round meet (read by the helpers like the work).
    std::vector<double> m_weights;
    std::vector<int> m_edges;
    // Each band's time, written before it reports back.
    std::vector<double> m_seconds;
    // Each helper's time on work aside since the round started.
    std::vector<std::atomic<int64_t>> m_aside_during_round;
    std::atomic<int> m_unfinished{0};
    std::atomic<uint64_t> m_round{0};
    std::atomic<bool> m_stopping{false};
    enum { Aside_None, Aside_Waiting, Aside_Stepping, Aside_Taken };
    // Written before the state turns to waiting, called by whoever turns it
    // from waiting to stepping or taken.
    std::function<bool()> m_aside;
    std::atomic<int> m_aside_state{Aside_None};
};

std::unique_ptr<Band_Pool>& Pool() {
    static std::unique_ptr<Band_Pool> pool;
    return pool;
}

// The work aside when there are no helpers: all of it at the finish.
std::function<bool()>& Aside() {
    static std::function<bool()> aside;
    return aside;
}

}

void Set_Band_Threads(int threads) {
    Finish_Aside();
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

void Start_Aside(std::function<bool()> step) {
    if (Pool()) {
        Pool()->start_aside(std::move(step));
    } else {
        Finish_Aside();
        Aside() = std::move(step);
    }
}

void Finish_Aside() {
    if (Pool())
        Pool()->finish_aside();
    if (std::function<bool()> step = std::move(Aside())) {
        Aside() = nullptr;
        while (step()) {
        }
    }
}

}

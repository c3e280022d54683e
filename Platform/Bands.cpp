#include "Bands.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

namespace {

// Helpers wait for a new round, take their band of it, and report back.
class Band_Pool {
public:
    explicit Band_Pool(int threads) : m_threads(threads) {
        for (int band = 1; band < threads; ++band)
            m_helpers.emplace_back([this, band] { help(band); });
    }

    ~Band_Pool() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_start.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    int threads() const { return m_threads; }

    void run(int count, const std::function<void(int, int)>& work) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = &work;
            m_count = count;
            m_unfinished = m_threads - 1;
            ++m_round;
        }
        m_start.notify_all();
        do_band(0, count, work);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_unfinished == 0; });
    }

private:
    void do_band(int band, int count, const std::function<void(int, int)>& work) const {
        const int first = int(int64_t(count) * band / m_threads);
        const int last = int(int64_t(count) * (band + 1) / m_threads);
        if (first < last)
            work(first, last);
    }

    void help(int band) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_start.wait(lock, [&] { return m_stopping || m_round != seen; });
            if (m_stopping)
                return;
            seen = m_round;
            const std::function<void(int, int)>& work = *m_work;
            const int count = m_count;
            lock.unlock();
            do_band(band, count, work);
            lock.lock();
            if (--m_unfinished == 0)
                m_done.notify_one();
        }
    }

    const int m_threads;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    const std::function<void(int, int)>* m_work = nullptr;
    int m_count = 0;
    int m_unfinished = 0;
    uint64_t m_round = 0;
    bool m_stopping = false;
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

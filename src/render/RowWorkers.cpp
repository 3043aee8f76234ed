#include "render/RowWorkers.h"

#include <sched.h>

#include <algorithm>

namespace taxi::render {

namespace {
// Rows in a band: small enough that near and far rows (which cost differently) are shared
// out evenly.
constexpr int kBand = 16;
constexpr int kMaxThreads = 4;
}  // namespace

int UsableCores() {
#if defined(TAXI_NO_THREADS)
    // Built without threads (the browser): the caller paints every row.
    return 1;
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

RowWorkers::RowWorkers(int threads) {
    if (threads <= 0) threads = std::min(UsableCores(), kMaxThreads);
    for (int i = 1; i < threads; ++i) threads_.emplace_back([this, i] { Work(i); });
}

RowWorkers::~RowWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void RowWorkers::Bands(int part, int rows, const std::function<void(int, int)>& job) const {
    const int parts = static_cast<int>(threads_.size()) + 1;
    for (int begin = part * kBand; begin < rows; begin += parts * kBand) {
        job(begin, std::min(begin + kBand, rows));
    }
}

void RowWorkers::Run(int rows, const std::function<void(int, int)>& job) {
    if (threads_.empty()) {
        Bands(0, rows, job);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        rows_ = rows;
        pending_ = static_cast<int>(threads_.size());
        ++generation_;
    }
    wake_.notify_all();
    Bands(0, rows, job);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
}

void RowWorkers::Work(int index) {
    unsigned long seen = 0;
    for (;;) {
        const std::function<void(int, int)>* job = nullptr;
        int rows = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            job = job_;
            rows = rows_;
        }
        Bands(index, rows, *job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --pending_;
        }
        done_.notify_one();
    }
}

}  // namespace taxi::render

/*
 * Splits rows into fixed-size bands and runs them on the calling thread and on helper threads that
 * live as long as the object. Start puts a job pointer into a small ring of slots and wakes the
 * helpers. Each helper picks its next slot by its own count of jobs run. Finish, and Start when
 * the ring is full, wait on the lowest of those counts. One mutex guards the ring, the counts and
 * the stop flag.
 */
#include "render/RowWorkers.h"

#include <sched.h>

#include <algorithm>

namespace taxi::render {

namespace {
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
    // hardware_concurrency() may give 0 when the count is unknown, hence the floor of 1.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

RowWorkers::RowWorkers(int threads) {
    if (threads <= 0) threads = std::min(UsableCores(), kMaxThreads);
    // Sized before any thread starts, since Work reads its own count here at once.
    ran_.assign(static_cast<size_t>(std::max(threads - 1, 0)), 0);
    for (int i = 1; i < threads; ++i) threads_.emplace_back([this, i] { Work(i); });
}

RowWorkers::~RowWorkers() {
    Finish();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

// With three parts and 100 rows, part 1 gets [16, 32) and [64, 80); part 0 gets [0, 16), [48, 64)
// and the short [96, 100).
void RowWorkers::Bands(int part, int rows, const std::function<void(int, int)>& job) const {
    const int parts = static_cast<int>(threads_.size()) + 1;
    for (int begin = part * kBandRows; begin < rows; begin += parts * kBandRows) {
        job(begin, std::min(begin + kBandRows, rows));
    }
}

void RowWorkers::Run(int rows, const std::function<void(int, int)>& job) {
    if (threads_.empty()) {
        Bands(0, rows, job);
        return;
    }
    // One reference: small enough for std::function to keep without an allocation.
    const struct {
        const RowWorkers& workers;
        const std::function<void(int, int)>& job;
        int rows;
    } run{*this, job, rows};
    const std::function<void(int)> part = [&run](int p) {
        run.workers.Bands(p, run.rows, run.job);
    };
    Start(part);
    Bands(0, rows, job);
    Finish();
}

void RowWorkers::Start(const std::function<void(int)>& job) {
    if (threads_.empty()) return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Room in the queue: the job kQueued before this one has run everywhere.
        done_.wait(lock, [this] { return started_ - LeastRun() < kQueued; });
        queue_[started_ % kQueued] = &job;
        ++started_;
    }
    wake_.notify_all();
}

void RowWorkers::Finish() {
    if (threads_.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return LeastRun() == started_; });
}

unsigned long RowWorkers::LeastRun() const {
    return ran_.empty() ? started_ : *std::min_element(ran_.begin(), ran_.end());
}

void RowWorkers::Work(int index) {
    for (;;) {
        const std::function<void(int)>* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const unsigned long ran = ran_[index - 1];
            wake_.wait(lock, [&] { return stop_ || started_ != ran; });
            // Nothing left to run means stop_ ended the wait, so jobs already queued run before
            // the thread ends.
            if (started_ == ran) return;
            job = queue_[ran % kQueued];
        }
        (*job)(index);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted only after the job returns: until then its slot is not reused and Finish
            // keeps waiting, so the pointer stays good.
            ++ran_[index - 1];
        }
        done_.notify_all();
    }
}

}  // namespace taxi::render

#pragma once

// Threads that share out the rows of the flat layer. The calling thread works too, so on a
// two-core machine one more thread halves the time.
//
// The rows are shared in bands of kBandRows, band k going to part k modulo Threads(), the
// caller's part being 0. Start() hands the other threads a job of their own part and returns,
// so that the caller can do something else meanwhile (lay out what is drawn over the rows,
// say): each thread runs the jobs it is handed in order, and Finish() waits for them all.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace taxi::render {

class RowWorkers {
public:
    // `threads` counts the caller; 0 picks one a core the process may run on (at most 4).
    explicit RowWorkers(int threads = 0);
    ~RowWorkers();
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    // Calls job(begin, end) over bands of rows covering [0, rows), spread over the threads,
    // and returns when all are done.
    void Run(int rows, const std::function<void(int, int)>& job);
    int Threads() const { return static_cast<int>(threads_.size()) + 1; }

    // Runs job(part) on every thread but the caller's, after the jobs started before it, and
    // returns at once; `job` must live until Finish(). At most kQueued jobs are outstanding
    // (Start waits for room). Without other threads it does nothing.
    void Start(const std::function<void(int)>& job);
    // Returns once every job started has run on every thread.
    void Finish();
    // Calls job(begin, end) over the bands of [0, rows) that are `part`'s.
    void Bands(int part, int rows, const std::function<void(int, int)>& job) const;

    // Small enough that near and far rows (which cost differently) are shared out evenly.
    static constexpr int kBandRows = 16;
    static constexpr int kQueued = 4;

private:
    void Work(int index);
    // The fewest jobs any other thread has run (under the lock).
    unsigned long LeastRun() const;

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // Jobs started, by number: job n is queue_[n % kQueued].
    const std::function<void(int)>* queue_[kQueued] = {};
    unsigned long started_ = 0;
    // Jobs each other thread has run.
    std::vector<unsigned long> ran_;
    bool stop_ = false;
};

// Cores this process may run on.
int UsableCores();

}  // namespace taxi::render

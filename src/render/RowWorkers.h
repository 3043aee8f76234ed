#pragma once

// Threads that share out the rows of the flat layer. The calling thread works too, so on a
// two-core machine one more thread halves the time.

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

private:
    void Work(int index);
    void Bands(int part, int rows, const std::function<void(int, int)>& job) const;

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int, int)>* job_ = nullptr;
    int rows_ = 0;
    unsigned long generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
};

// Cores this process may run on.
int UsableCores();

}  // namespace taxi::render

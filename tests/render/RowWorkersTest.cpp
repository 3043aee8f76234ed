#include "render/RowWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace taxi::render {
namespace {

TEST(RowWorkersTest, EveryRowIsWorkedExactlyOnce) {
    for (int threads : {1, 2, 3, 4}) {
        RowWorkers workers(threads);
        EXPECT_EQ(workers.Threads(), threads);
        for (int rows : {0, 1, 15, 16, 17, 100, 1280}) {
            std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
            workers.Run(rows, [&](int begin, int end) {
                ASSERT_LE(0, begin);
                ASSERT_LT(begin, end);
                ASSERT_LE(end, rows);
                for (int y = begin; y < end; ++y) ++seen[static_cast<size_t>(y)];
            });
            for (int y = 0; y < rows; ++y) {
                ASSERT_EQ(seen[static_cast<size_t>(y)], 1)
                    << "row " << y << " of " << rows << ", " << threads << " threads";
            }
        }
    }
}

TEST(RowWorkersTest, TheRowsAreSharedOutAndRunReturnsWhenAllAreDone) {
    RowWorkers workers(3);
    for (int round = 0; round < 50; ++round) {
        std::mutex mutex;
        std::set<std::thread::id> ids;
        std::atomic<int> done{0};
        workers.Run(480, [&](int begin, int end) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ids.insert(std::this_thread::get_id());
            }
            done += end - begin;
        });
        EXPECT_EQ(done, 480);  // nothing still running once Run returns
        EXPECT_EQ(ids.size(), 3u);
        EXPECT_TRUE(ids.count(std::this_thread::get_id()));  // the caller works too
    }
}

// Jobs handed out with Start() run on every other thread, each thread running them in the
// order started, while the caller goes on; more of them than the queue holds wait for room;
// Finish() returns once all have run. Without other threads, nothing runs.
TEST(RowWorkersTest, StartedJobsRunInOrderOnTheOtherThreadsUntilFinish) {
    for (int threads : {1, 2, 4}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        RowWorkers workers(threads);
        std::mutex mutex;
        std::vector<std::vector<int>> ran(static_cast<size_t>(threads));
        std::vector<std::function<void(int)>> jobs;
        constexpr int kJobs = 3 * RowWorkers::kQueued + 1;
        for (int k = 0; k < kJobs; ++k) {
            jobs.emplace_back([&, k](int part) {
                if (k % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                std::lock_guard<std::mutex> lock(mutex);
                ran[static_cast<size_t>(part)].push_back(k);
            });
        }
        for (int round = 0; round < 3; ++round) {
            for (auto& parts : ran) parts.clear();
            for (const auto& job : jobs) workers.Start(job);
            workers.Finish();
            std::vector<int> all(kJobs);
            for (int k = 0; k < kJobs; ++k) all[static_cast<size_t>(k)] = k;
            EXPECT_TRUE(ran[0].empty());  // the caller's part is the caller's to run
            for (int part = 1; part < threads; ++part) {
                EXPECT_EQ(ran[static_cast<size_t>(part)], all) << "part " << part;
            }
        }
    }
}

TEST(RowWorkersTest, ByDefaultOneThreadACoreUpToFour) {
    RowWorkers workers;
    EXPECT_GE(workers.Threads(), 1);
    EXPECT_LE(workers.Threads(), 4);
    EXPECT_EQ(workers.Threads(), std::min(UsableCores(), 4));
}

}  // namespace
}  // namespace taxi::render

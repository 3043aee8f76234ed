#include "render/RowWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

TEST(RowWorkersTest, ByDefaultOneThreadACoreUpToFour) {
    RowWorkers workers;
    EXPECT_GE(workers.Threads(), 1);
    EXPECT_LE(workers.Threads(), 4);
    EXPECT_EQ(workers.Threads(), std::min(UsableCores(), 4));
}

}  // namespace
}  // namespace taxi::render

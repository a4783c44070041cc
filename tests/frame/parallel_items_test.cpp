// The thread count of -threads and the numbered-items runner: every item
// once, results by item, and the error of the smallest failing item.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "frame/fatal_error.hpp"
#include "frame/parallel_items.hpp"
#include "frame/thread_count.hpp"

namespace tarnwick {
namespace {

TEST(ThreadCount, ValuesAndCores) {
    EXPECT_EQ(parseThreadsValue("0"), 0u);
    EXPECT_EQ(parseThreadsValue("8"), 8u);
    EXPECT_EQ(parseThreadsValue("4096"), 4096u);
    for (const char* bad : {"", "-1", "+2", "2.0", "x", "4097", " 3"}) EXPECT_FALSE(parseThreadsValue(bad)) << bad;

    setThreadsOption(3);
    EXPECT_EQ(threadCount(), 3u);
    setThreadsOption(0);
    EXPECT_GE(threadCount(), 1u);
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_EQ(threadCount(), std::thread::hardware_concurrency());
    }
    setThreadsOption(1);
}

TEST(ParallelItems, EveryItemOnceWhateverTheThreads) {
    for (unsigned threads : {1u, 2u, 3u, 16u}) {
        std::vector<int> seen(101, 0);
        std::vector<std::atomic<int>> workersSeen(threads);
        forEachItem(seen.size(), threads, [&](unsigned worker, size_t item) {
            ++seen[item];
            ++workersSeen[worker];
        });
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << threads << " " << i;
        int total = 0;
        for (auto& w : workersSeen) total += w;
        EXPECT_EQ(total, 101);
    }
    forEachItem(0, 4, [](unsigned, size_t) { FAIL(); });
}

// Items 40 and 70 fail; whatever the scheduling, item 40's error is the one
// raised, and no item after 70 starts once both have failed.
TEST(ParallelItems, SmallestFailingItemRaisesItsError) {
    for (unsigned threads : {1u, 4u}) {
        std::atomic<int> after{0};
        try {
            forEachItem(1000, threads, [&](unsigned, size_t item) {
                if (item == 40) fatalError("item 40");
                if (item == 70) throw std::runtime_error("item 70");
                if (item > 500) ++after;
            });
            FAIL() << "no error raised";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.message(), "item 40");
        }
        if (threads == 1) {
            EXPECT_EQ(after.load(), 0);
        }
    }
}

}  // namespace
}  // namespace tarnwick

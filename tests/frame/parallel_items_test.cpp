// The thread count of -threads and the numbered-items runner: every item
// once, results by item, and the error of the smallest failing item, on the
// kept threads and on threads of a run's own.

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

// Runs one after another on the kept threads, runs inside a run's work
// (which start threads of their own) and runs from two threads at once:
// every item of every run once, on a worker of its own run.
TEST(ParallelItems, RunsAfterRunsInsideRunsAndSideBySide) {
    auto check = [](unsigned threads, size_t items, bool nested) {
        std::vector<std::atomic<int>> seen(items);
        std::atomic<int> inner{0}, badWorker{0};
        forEachItem(items, threads, [&](unsigned worker, size_t item) {
            if (worker >= threads) ++badWorker;
            ++seen[item];
            if (nested && item % 10 == 0)
                forEachItem(5, 3, [&](unsigned w, size_t) {
                    if (w >= 3) ++badWorker;
                    ++inner;
                });
        });
        for (size_t i = 0; i < items; ++i) EXPECT_EQ(seen[i].load(), 1) << threads << " " << i;
        EXPECT_EQ(inner.load(), nested ? static_cast<int>(5 * ((items + 9) / 10)) : 0);
        EXPECT_EQ(badWorker.load(), 0);
    };
    for (int round = 0; round < 50; ++round)
        for (unsigned threads : {2u, 8u, 3u}) check(threads, 1 + static_cast<size_t>(round) * 7, round % 5 == 0);
    std::thread other([&] {
        for (int round = 0; round < 50; ++round) check(4, 200, false);
    });
    for (int round = 0; round < 50; ++round) check(6, 300, round % 10 == 0);
    other.join();
    // Errors raised on kept threads still come back to the caller.
    for (int round = 0; round < 20; ++round)
        EXPECT_THROW(forEachItem(64, 8, [](unsigned, size_t item) { if (item == 63) fatalError("last"); }), FatalError);
}

}  // namespace
}  // namespace tarnwick

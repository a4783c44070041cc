#pragma once
// Runs numbered items of work on several threads with a result that does not
// depend on how many threads there are or how they were scheduled.
//
// forEachItem(items, threads, work) calls work(worker, item) once for every
// item 0 .. items - 1; worker (0 .. threads - 1) names the thread, so that
// each can keep scratch state of its own. Items are handed out in increasing
// order. The work must write its result where the caller finds it by item
// number and combine nothing itself; the caller combines the results in item
// order afterwards.
//
// A FatalError (or any exception) raised by an item stops the handing out of
// further items; once every thread has stopped, the error of the smallest
// item that failed is raised again on the calling thread. Since items are
// handed out in order, that is the item a run on one thread would have
// failed on. With one thread, or one item, everything runs on the calling
// thread. The other threads are kept from run to run (kept_threads.hpp), so
// what a worker keeps in thread_local scratch may outlive a run: work must
// not count on finding it fresh.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/kept_threads.hpp"

namespace tarnwick {

template <class Work>
void forEachItem(size_t items, unsigned threads, Work&& work) {
    if (items == 0) return;
    const unsigned workers = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, items)));
    if (workers == 1) {
        for (size_t item = 0; item < items; ++item) work(0u, item);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex errorMutex;
    size_t failedItem = items;
    std::exception_ptr error;
    auto run = [&](unsigned worker) {
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) return;
            const size_t item = next.fetch_add(1, std::memory_order_relaxed);
            if (item >= items) return;
            try {
                work(worker, item);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex);
                if (item < failedItem) {
                    failedItem = item;
                    error = std::current_exception();
                }
                stop.store(true, std::memory_order_relaxed);
                return;
            }
        }
    };
    // On the kept threads when they are free, else on threads of its own.
    auto task = [](void* context, unsigned worker) { (*static_cast<decltype(run)*>(context))(worker); };
    if (!runOnKeptThreads(workers - 1, task, &run)) {
        std::vector<std::thread> pool;
        pool.reserve(workers - 1);
        for (unsigned w = 1; w < workers; ++w) pool.emplace_back(run, w);
        run(0);
        for (std::thread& t : pool) t.join();
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace tarnwick

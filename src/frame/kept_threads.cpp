// Kept threads for numbered items (see kept_threads.hpp).

#include "frame/kept_threads.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

namespace {

// Each run has a number; a kept thread runs a run's task when its own index
// (1 ..) is among the run's helpers, and counts itself out when done.
class KeptThreads {
public:
    bool run(unsigned helpers, void (*task)(void*, unsigned), void* context) {
        if (helpers == 0 || helpers > kMostKeptThreads) return false;
        bool idle = false;
        if (!busy_.compare_exchange_strong(idle, true, std::memory_order_acquire)) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            try {
                while (threads_.size() < helpers) {
                    const unsigned index = static_cast<unsigned>(threads_.size()) + 1;
                    threads_.emplace_back([this, index] { serve(index); });
                }
            } catch (...) {
                // (No more threads to be had: the caller tries its own way.)
                busy_.store(false, std::memory_order_release);
                return false;
            }
            task_ = task;
            context_ = context;
            helpers_ = helpers;
            pending_ = helpers;
            ++run_;
        }
        wake_.notify_all();
        task(context, 0);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&] { return pending_ == 0; });
        }
        busy_.store(false, std::memory_order_release);
        return true;
    }

private:
    void serve(unsigned index) {
        uint64_t seen = 0;
        for (;;) {
            void (*task)(void*, unsigned);
            void* context;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return run_ != seen; });
                seen = run_;
                if (index > helpers_) continue;   // not one of this run's
                task = task_;
                context = context_;
            }
            task(context, index);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::atomic<bool> busy_{false};
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    // The current run, under mutex_.
    uint64_t run_ = 0;
    void (*task_)(void*, unsigned) = nullptr;
    void* context_ = nullptr;
    unsigned helpers_ = 0, pending_ = 0;
};

}  // namespace

bool runOnKeptThreads(unsigned helpers, void (*task)(void*, unsigned), void* context) {
    // Never destroyed: its threads wait until the process ends, whenever and
    // from whichever thread it ends.
    static KeptThreads* const kept = new KeptThreads;
    return kept->run(helpers, task, context);
}

}  // namespace tarnwick

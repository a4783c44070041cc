/*
 * Combines the run's shared option with a limit held per thread; the smaller one wins.
 */
#include "frame/thread_count.hpp"

#include <atomic>
#include <thread>

namespace tarnwick {

namespace {
constexpr unsigned kMostThreads = 4096;
std::atomic<unsigned> requested{1};
thread_local unsigned threadLimit = 0;   // 0: none
}  // namespace

unsigned threadsOption() { return requested.load(std::memory_order_relaxed); }

void setThreadsOption(unsigned n) { requested.store(n, std::memory_order_relaxed); }

unsigned threadCount() {
    unsigned n = threadsOption();
    if (n == 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        // hardware_concurrency() may return 0 when the number is unknown.
        n = cores == 0 ? 1 : cores;
    }
    return threadLimit != 0 && threadLimit < n ? threadLimit : n;
}

// Saves the limit in force for the destructor to put back, so nested limits must end in reverse
// order, on the thread that made them.
ThreadLimit::ThreadLimit(unsigned limit) : previous_(threadLimit) { threadLimit = limit; }

ThreadLimit::~ThreadLimit() { threadLimit = previous_; }

std::optional<unsigned> parseThreadsValue(std::string_view text) {
    // Four characters hold 4096 and keep the sum from overflowing.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > kMostThreads) return std::nullopt;
    return value;
}

}  // namespace tarnwick

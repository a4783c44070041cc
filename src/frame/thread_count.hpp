#pragma once
// The number of threads the run may use (the general option -threads n).
//
// n = 1 (the default) runs everything on the main thread; n = 0 means every
// core the machine offers. Work that runs on several threads gives the same
// results, files and log whatever n is: each item of work owns its state and
// the results are combined in item order. Set while the options are read,
// before any worker starts; only read afterwards.

#include <optional>
#include <string_view>

namespace tarnwick {

// The value given with -threads (1 when the option is absent).
unsigned threadsOption();
void setThreadsOption(unsigned n);

// The number of threads to run: the option's value, or for 0 the number of
// cores available (at least 1); never more than the calling thread's limit.
unsigned threadCount();

// While one exists, threadCount() on this thread is at most `limit`: work
// that already runs on one of several threads keeps what it calls from
// starting threads of its own.
class ThreadLimit {
public:
    explicit ThreadLimit(unsigned limit);
    ~ThreadLimit();
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;

private:
    unsigned previous_;
};

// The value of "-threads <text>": a whole decimal number from 0 to 4096,
// nothing else; empty for any other text.
std::optional<unsigned> parseThreadsValue(std::string_view text);

}  // namespace tarnwick

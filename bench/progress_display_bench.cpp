// The cost of a progress update: with the display off (as under -so or
// without a terminal) and shown on a pseudo-terminal, from one thread and
// from eight at once.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "frame/output.hpp"
#include "frame/progress_display.hpp"

using namespace tarnwick;

namespace {

// Puts a pseudo-terminal on standard error for the life of the object.
class TerminalOnStandardError {
public:
    TerminalOnStandardError() {
        savedError_ = dup(STDERR_FILENO);
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
        if (terminal < 0) return;
        dup2(terminal, STDERR_FILENO);
        close(terminal);
    }
    ~TerminalOnStandardError() {
        dup2(savedError_, STDERR_FILENO);
        close(savedError_);
        if (master_ >= 0) close(master_);
    }

private:
    int savedError_ = -1;
    int master_ = -1;
};

std::unique_ptr<TerminalOnStandardError> terminal;
std::unique_ptr<ProgressDisplay> display;

void update(benchmark::State& state) {
    if (state.thread_index() == 0) {
        processState().screenOutput = state.range(0) == 1;
        if (state.range(0) == 1) terminal = std::make_unique<TerminalOnStandardError>();
        display = std::make_unique<ProgressDisplay>("Bench", uint64_t{1} << 62);
        if (state.range(0) == 1 && !display->shown()) state.SkipWithError("no pseudo-terminal");
    }
    for (auto _ : state) display->advance();
    if (state.thread_index() == 0) {
        display.reset();
        terminal.reset();
    }
}

}  // namespace

BENCHMARK(update)->ArgName("shown")->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();

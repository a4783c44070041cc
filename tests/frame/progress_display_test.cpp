// The progress display, seen through a pseudo-terminal: the child process
// that shows it has a terminal of 60 columns as standard error and a pipe as
// standard output, and the test replays the bytes that reached the terminal
// to see what is left on the screen.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "frame/output.hpp"
#include "frame/progress_display.hpp"
#include "support/bootstrap_study.hpp"
#include "support/test_support.hpp"
#include "tasks/program.hpp"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

struct ChildRun {
    std::string terminal;   // what reached standard error
    std::string out;        // what reached standard output
    int status = -1;        // the child's exit status
};

// Reads both descriptors until both are closed (a terminal whose other side
// is gone reports an error instead of the end of the file).
void drain(int errFd, int outFd, ChildRun& run) {
    pollfd fds[2] = {{errFd, POLLIN, 0}, {outFd, POLLIN, 0}};
    std::string* sinks[2] = {&run.terminal, &run.out};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, 10000) <= 0) break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
}

// Runs the body in a child process, its standard output a pipe and its
// standard error a raw pseudo-terminal (or, without one, a pipe). The body
// returns whether its own checks held; the exit status says it.
ChildRun runChild(bool onTerminal, const std::function<bool()>& body) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    int errRead = -1;
    pid_t pid;
    if (onTerminal) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 60;
        pid = forkpty(&errRead, nullptr, nullptr, &size);
        close(errPipe[0]);
        close(errPipe[1]);
    } else {
        pid = fork();
        errRead = errPipe[0];
    }
    if (pid == 0) {
        if (onTerminal) {
            termios mode{};
            tcgetattr(STDERR_FILENO, &mode);
            cfmakeraw(&mode);   // bytes reach the test as written: no "\n" to "\r\n"
            tcsetattr(STDERR_FILENO, TCSANOW, &mode);
        } else {
            dup2(errPipe[1], STDERR_FILENO);
        }
        dup2(outPipe[1], STDOUT_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        processState().logBuffer.clear();
        const bool held = body();
        std::fflush(stdout);
        _exit(held ? 0 : 1);
    }
    close(outPipe[1]);
    if (!onTerminal) close(errPipe[1]);
    ChildRun run;
    drain(errRead, outPipe[0], run);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The screen after the bytes: carriage returns go to the start of the line,
// line feeds to a new line; trailing blanks of each line dropped.
std::string screen(const std::string& bytes) {
    std::vector<std::string> lines(1);
    size_t column = 0;
    for (char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ProgressLine, TableOfLines) {
    const struct {
        uint64_t done, total;
        double elapsed;
        const char* line;
    } cases[] = {
        {0, 10, 0, "Bootstraps: 0 of 10, elapsed 0s"},
        {3, 10, 65, "Bootstraps: 3 of 10, elapsed 1m05s, about 2m32s left"},   // 65 * 7 / 3 = 151.7
        {1, 2, 59.6, "Bootstraps: 1 of 2, elapsed 1m00s, about 1m00s left"},
        {1, 4, 5400, "Bootstraps: 1 of 4, elapsed 1h30m, about 4h30m left"},
        {10, 10, 42, "Bootstraps: 10 of 10, elapsed 42s"},
        {0, 0, 1, "Bootstraps: 0 of 0, elapsed 1s"},
    };
    for (const auto& c : cases) EXPECT_EQ(progressLine("Bootstraps", c.done, c.total, c.elapsed), c.line);
}

TEST(ProgressDisplay, RedrawsInPlaceAndLeavesTheScreenEmpty) {
    const ChildRun run = runChild(true, [] {
        ProgressDisplay display("Imputing", 4, 20ms);
        for (uint64_t i = 1; i <= 4; ++i) {
            std::this_thread::sleep_for(30ms);
            display.update(i);
        }
        display.finish();
        display.update(4);   // after the end: nothing
        return display.shown() == false;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.terminal.find('\n'), std::string::npos);
    for (const char* line : {"\rImputing: 0 of 4, elapsed 0s", "\rImputing: 2 of 4, elapsed 0s, about 0s left",
                             "\rImputing: 4 of 4, elapsed 0s"})
        EXPECT_NE(run.terminal.find(line), std::string::npos) << line << " in " << run.terminal;
    EXPECT_EQ(screen(run.terminal), "");
    EXPECT_EQ(run.terminal.back(), '\r');
}

TEST(ProgressDisplay, RedrawsAtMostOncePerInterval) {
    const ChildRun run = runChild(true, [] {
        ProgressDisplay display("Passes", 1000000000, 100ms);
        const auto end = std::chrono::steady_clock::now() + 350ms;
        for (uint64_t i = 1; std::chrono::steady_clock::now() < end; ++i) display.update(i);
        return true;
    });
    EXPECT_EQ(run.status, 0);
    const size_t draws = count(run.terminal, "Passes: ");
    EXPECT_GE(draws, 2u);
    EXPECT_LE(draws, 5u);   // the first line and one each 100 ms
    EXPECT_EQ(screen(run.terminal), "");
}

// A line longer than the terminal would wrap, and a carriage return could
// not take it back: it is cut to one column less than the width.
TEST(ProgressDisplay, LongLineIsCutToTheTerminalWidth) {
    const ChildRun run = runChild(true, [] {
        ProgressDisplay display(std::string(70, 'x'), 3);
        return true;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.terminal, "\r" + std::string(59, 'x') + "\r" + std::string(59, ' ') + "\r");
}

// Messages on either channel erase the line first, so they stand on their
// own lines; standard output and the log hold only what was printed.
TEST(ProgressDisplay, PrintedMessagesEraseTheLineAndOutputsStayExact) {
    const ChildRun run = runChild(true, [] {
        ProgressDisplay display("Bootstraps", 2, 1ms);
        print("Report line\n");
        std::this_thread::sleep_for(5ms);
        display.update(1);
        printError("Warning: something\n");
        std::this_thread::sleep_for(5ms);
        display.update(2);
        display.finish();
        print("LOG:" + processState().logBuffer);
        return true;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Report line\nLOG:Report line\nWarning: something\n");
    EXPECT_EQ(screen(run.terminal), "Warning: something");
    EXPECT_NE(run.terminal.find("Bootstraps: 2 of 2"), std::string::npos) << run.terminal;
}

// Workers on several threads add their items; the count is exact, a smaller
// count set later is ignored, and a second display stays silent.
TEST(ProgressDisplay, CountsFromManyThreads) {
    const ChildRun run = runChild(true, [] {
        ProgressDisplay display("Jobs", 4000, 1ms);
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&display] {
                for (int i = 0; i < 1000; ++i) display.advance();
            });
        for (std::thread& w : workers) w.join();
        bool held = display.done() == 4000;
        display.update(10);
        held = held && display.done() == 4000;
        ProgressDisplay second("Other", 5);
        held = held && display.shown() && !second.shown();
        return held;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(count(run.terminal, "Other"), 0u);
    EXPECT_EQ(screen(run.terminal), "");
}

// Without a terminal, or with -so, nothing at all is written.
TEST(ProgressDisplay, SilentOnAPipeAndUnderSo) {
    auto show = [] {
        ProgressDisplay display("Bootstraps", 3, 1ms);
        for (uint64_t i = 1; i <= 3; ++i) {
            std::this_thread::sleep_for(2ms);
            display.update(i);
        }
        return !display.shown();
    };
    const ChildRun piped = runChild(false, show);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.terminal, "");
    EXPECT_EQ(piped.out, "");
    const ChildRun suppressed = runChild(true, [&show] {
        processState().screenOutput = false;
        return show();
    });
    EXPECT_EQ(suppressed.status, 0);
    EXPECT_EQ(suppressed.terminal, "");
}


// The bootstraps of an average-networks run show the display on a terminal
// and erase it: the screen ends empty, and the report on standard output
// (and so the log) holds no trace of it.
TEST(ProgressDisplay, BootstrapsOfAnAverageNetworksRun) {
    testing::ScratchDir dir;
    testing::BootstrapStudy::write(dir, 120);
    std::vector<std::string> args = {"tarnwick", "-seed", "3", "-log", dir.file("run.log")};
    for (std::string option : testing::BootstrapStudy::loadOptions()) {
        if (option == "discrete.dat" || option == "cts.dat") option = dir.file(option);
        args.push_back(option);
    }
    for (const char* o : {"-average-networks", "-average-networks-bootstraps", "8"}) args.push_back(o);
    const ChildRun run = runChild(true, [&args] {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return runProgram(static_cast<int>(argv.size()), argv.data()) == 0;
    });
    EXPECT_EQ(run.status, 0) << run.terminal;
    EXPECT_NE(run.terminal.find("Bootstraps: 0 of 8, elapsed 0s"), std::string::npos) << run.terminal;
    EXPECT_EQ(screen(run.terminal), "");
    EXPECT_NE(run.out.find("Number of bootstrap iterations: 8\n"), std::string::npos);
    EXPECT_EQ(run.out.find("Bootstraps:"), std::string::npos);
    EXPECT_EQ(dir.read("run.log").find("Bootstraps:"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick

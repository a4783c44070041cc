/*
 * Runs the program for tests and collects what it printed or logged. A child process gives real
 * exit status and output files, while in-process runs share the global process state, so the log
 * buffer and screen setting carry over between calls unless reset. Fatal errors raised in-process
 * are caught and reported while standard error is redirected to a temporary file, which is then
 * read back as text.
 */
#include "support/test_support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "frame/output.hpp"
#include "tasks/program.hpp"
#include "support/fatal_check.hpp"

namespace tarnwick::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        // The process id separates concurrent test processes and the counter separates directories
        // within one. create_directory returns false for a name that already exists, so the loop
        // then tries another.
        path_ = fs::temp_directory_path() /
                ("tarnwick-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
        if (fs::create_directory(path_)) break;
    }
}

ScratchDir::~ScratchDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ScratchDir::write(const std::string& name, const std::string& contents) const {
    std::string p = file(name);
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary);
    out << contents;
    return p;
}

std::string ScratchDir::read(const std::string& name) const { return readFile(file(name)); }

bool ScratchDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file yields marker text, not an empty string, so a failed comparison shows the
    // path.
    if (!in) return "<missing file " + path + ">";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string fixture(const std::string& relativePath) { return std::string(TARNWICK_TEST_DATA) + "/" + relativePath; }

std::string runInProcess(std::vector<std::string> arguments, const std::string& logFile) {
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    EXPECT_EQ(runProgram(static_cast<int>(argv.size()), argv.data()), 0);
    processState().logBuffer.clear();
    std::string log = readFile(logFile);
    // Without a run-time report rfind gives npos, the largest size_t, so min keeps the whole log.
    log.resize(std::min(log.size(), log.rfind("\nRun time: ")));
    return log;
}

RunResult runTarnwick(const std::vector<std::string>& arguments, const ScratchDir& dir) {
    std::string outPath = dir.file(".stdout"), errPath = dir.file(".stderr");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The child leaves through _exit so that it neither runs the parent's exit handlers nor
        // flushes stdio buffers copied by fork.
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        std::string binary = TARNWICK_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copy = arguments;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    // Death by signal maps to 128 plus its number, as in a shell: SIGSEGV (11) gives 139.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return r;
}

std::string body(const std::string& out) {
    EXPECT_EQ(out.substr(0, kBannerStart.size()), kBannerStart) << "output does not start with the banner";
    // The banner ends at the first blank line after its fixed start; the text kept begins just
    // past it.
    size_t end = out.find("\n\n", kBannerStart.size());
    if (end == std::string::npos) return out;
    std::string rest = out.substr(end + 2);
    size_t runTime = rest.rfind("\nRun time: ");
    // The run-time report is cut only when the output ends in a blank line; otherwise it stays in
    // the result.
    if (runTime != std::string::npos && rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "\n\n") == 0)
        rest.erase(runTime);
    return rest;
}

void quietProcess() {
    ProcessState& s = processState();
    s.screenOutput = false;
    s.logFileName = "/dev/null";
    s.logBuffer.clear();
}

namespace {

// Sends standard error to a temporary file until finish() returns what was written.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        file_ = std::tmpfile();
        if (saved_ < 0 || !file_) throw std::runtime_error("cannot capture standard error");
        dup2(fileno(file_), 2);
    }
    ~StandardErrorCapture() { restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    std::string finish() {
        restore();
        std::string text;
        // The duplicated descriptor shares the file's offset, which writing has moved to the end,
        // so reading must first go back.
        std::rewind(file_);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
        std::fclose(file_);
        file_ = nullptr;
        return text;
    }

private:
    void restore() {
        // A negative saved_ means already restored, so the destructor does nothing after finish().
        if (saved_ < 0) return;
        // Flush while descriptor 2 still points at the file, or buffered text would reach the real
        // standard error.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

}  // namespace

FatalOutcome runCatchingFatal(const std::function<void()>& statement) {
    ProcessState& state = processState();
    const bool screen = state.screenOutput;
    state.screenOutput = false;
    FatalOutcome outcome;
    StandardErrorCapture capture;
    try {
        statement();
    } catch (const FatalError& error) {
        outcome.raised = true;
        outcome.kind = error.kind();
        // Must run before finish(), so that the message lands in the captured text.
        reportFatalError(error);   // what the program entry would print and log
    }
    outcome.standardError = capture.finish();
    state.screenOutput = screen;
    return outcome;
}

}  // namespace tarnwick::testing

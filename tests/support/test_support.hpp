#pragma once
// Helpers for tests: scratch directories, fixture paths, file contents, and
// running the built tarnwick binary with its outputs captured.

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::testing {

// A fresh directory under the system's temporary directory, removed at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes a file in the directory and returns its path.
    std::string write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

std::string readFile(const std::string& path);
std::string fixture(const std::string& relativePath);   // path under tests/data

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs tarnwick with the arguments, in the directory, with standard input empty.
RunResult runTarnwick(const std::vector<std::string>& arguments, const ScratchDir& dir);

// Runs the program in this process, so that checking switches set here
// apply to it, expecting exit status 0, and returns the text of its log
// file without the run-time report at its end.
std::string runInProcess(std::vector<std::string> arguments, const std::string& logFile);

// The banner's first two lines, fixed for every run.
inline const std::string kBannerStart =
    "\nTarnwick: Bayesian Network software, v1.1\n--------------------------------------------------\n";

// Output of a run without the banner at its start (which must be there) and
// without the run-time report at its end (when present): what the tasks said.
std::string body(const std::string& out);

// For in-process tests that may end in a fatal error: no screen output, the
// log going nowhere, and an empty log buffer.
void quietProcess();

}  // namespace tarnwick::testing

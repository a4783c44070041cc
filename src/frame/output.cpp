#include "frame/output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "frame/fatal_error.hpp"
#include "frame/progress_display.hpp"

namespace tarnwick {

namespace {
// One text at a time reaches a stream and the log.
std::mutex& channelMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

ProcessState& processState() {
    static ProcessState state;
    return state;
}

void print(std::string_view text) {
    ProcessState& s = processState();
    std::lock_guard<std::mutex> lock(channelMutex());
    if (s.screenOutput) {
        ProgressDisplay::beforeOutput(text, true);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    s.logBuffer.append(text);
}

void printError(std::string_view text) {
    std::lock_guard<std::mutex> lock(channelMutex());
    ProgressDisplay::beforeOutput(text, false);
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    processState().logBuffer.append(text);
}

bool writeLogFile() {
    const ProcessState& s = processState();
    std::lock_guard<std::mutex> lock(channelMutex());
    if (s.logFileName.empty()) return true;
    std::ofstream log(s.logFileName, std::ios::binary | std::ios::trunc);
    if (!log) return false;
    log.write(s.logBuffer.data(), static_cast<std::streamsize>(s.logBuffer.size()));
    log.close();
    return !log.fail();
}

void checkLogFileCanBeCreated() {
    const std::string name = processState().logFileName;
    if (name.empty()) return;
    struct stat st {};
    std::string problem;
    if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        problem = "it is a directory";
    } else {
        // A file made only for the check is removed again: a run that ends
        // without writing its log leaves none.
        const bool existed = access(name.c_str(), F_OK) == 0;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) problem = std::strerror(errno);
        else ::close(fd);
        if (fd >= 0 && !existed) ::unlink(name.c_str());
    }
    if (problem.empty()) return;
    processState().logFileName.clear();   // nothing can be written there at the error either
    fatalError(std::string("Cannot create the log file ") + name + " of option -log (" + problem + ")!");
}

}  // namespace tarnwick

#include "frame/output.hpp"

#include <cstdio>
#include <fstream>
#include <mutex>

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

void writeLogFile() {
    const ProcessState& s = processState();
    std::lock_guard<std::mutex> lock(channelMutex());
    std::ofstream log(s.logFileName, std::ios::binary | std::ios::trunc);
    if (!log) return;
    log.write(s.logBuffer.data(), static_cast<std::streamsize>(s.logBuffer.size()));
}

}  // namespace tarnwick

#include "frame/output.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "frame/progress_display.hpp"

namespace tarnwick {

ProcessState& processState() {
    static ProcessState state;
    return state;
}

void print(std::string_view text) {
    ProcessState& s = processState();
    if (s.screenOutput) {
        ProgressDisplay::beforeOutput(text, true);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    s.logBuffer.append(text);
}

void printError(std::string_view text) {
    ProgressDisplay::beforeOutput(text, false);
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    processState().logBuffer.append(text);
}

void writeLogFile() {
    const ProcessState& s = processState();
    std::ofstream log(s.logFileName, std::ios::binary | std::ios::trunc);
    if (!log) return;
    log.write(s.logBuffer.data(), static_cast<std::streamsize>(s.logBuffer.size()));
}

void fatalError(std::string_view message) {
    printError("\n");
    printError(message);
    printError("\n\n");
    writeLogFile();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

void immediateExit() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace tarnwick

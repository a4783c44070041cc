#pragma once
// The two output channels, the in-memory log and the ways a run ends early.
//
// Everything the program says goes through print (standard output unless -so,
// and the log) or printError (standard error and the log). The log is written
// to its file once: at the normal end of the run or inside fatalError.

#include <string>
#include <string_view>

#include "frame/text.hpp"

namespace tarnwick {

struct ProcessState {
    bool screenOutput = true;
    bool freeMemory = false;
    std::string logFileName = "tarnwick.log";
    std::string logBuffer;
};

ProcessState& processState();

void print(std::string_view text);
void printError(std::string_view text);

// Piecewise forms: print(cat(...)) with numbers in the default stream format.
template <class... Args>
void printAll(const Args&... args) { print(cat(args...)); }
template <class... Args>
void printErrorAll(const Args&... args) { printError(cat(args...)); }

// Writes "\n", the message and "\n\n" on the error channel, writes the log
// file and ends the process with status 1.
[[noreturn]] void fatalError(std::string_view message);

// Ends the process with status 1 without writing the log file.
[[noreturn]] void immediateExit();

// Creates or truncates the log file and fills it with the whole log.
// A log file that cannot be written is ignored.
void writeLogFile();

// True when the -free-memory option asked for working storage to be released.
inline bool freeMemory() { return processState().freeMemory; }

}  // namespace tarnwick

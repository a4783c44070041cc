#pragma once
// The frame folder: what every part of the program stands on and that knows
// nothing of data or networks: fatal errors, the output channels and log,
// output files, option reading, text, random numbers and the progress display.
//
// The two output channels and the in-memory log.
//
// Everything the program says goes through print (standard output unless -so,
// and the log) or printError (standard error and the log). The log is written
// to its file once, at the end of the run: normally, or when the program
// entry reports a fatal error (frame/fatal_error.hpp).
//
// Threads: print and printError may be called from any thread; each call's
// text reaches its stream and the log whole, but the order of calls made on
// different threads is not defined, so work that runs on worker threads
// collects its messages and the main thread prints them in a fixed order.
// The settings of ProcessState are made while the options are read, before
// any worker starts, and only read afterwards. Reading logBuffer directly and
// writeLogFile belong to the main thread once the workers have stopped.

#include <string>
#include <string_view>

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

// Creates or truncates the log file and fills it with the whole log; false
// when it cannot be written whole (the caller reports it). An empty log file
// name writes nothing.
bool writeLogFile();

// Stops the run (fatal) when the log file cannot be created, so that a
// mistyped directory fails at the start, not after the work is done. The
// file is left as it was (a file made for the check is removed again).
void checkLogFileCanBeCreated();

// True when the -free-memory option asked for working storage to be released.
inline bool freeMemory() { return processState().freeMemory; }

}  // namespace tarnwick

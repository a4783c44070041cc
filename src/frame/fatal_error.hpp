#pragma once
// The errors that end a run. Library code never ends the process: it raises a
// FatalError (through fatalError or immediateExit), and the program entry
// catches it once, reports it and ends the run with status 1.
//
// Either function may be called on any thread. A worker thread must not let
// the error escape: it catches it, stops, and hands it to the main thread
// (for example as a std::exception_ptr), which raises it again once every
// worker has stopped, so the log is written after all output is in.

#include <exception>
#include <string>
#include <string_view>

namespace tarnwick {

class FatalError : public std::exception {
public:
    // A fatal error prints its message and writes the log file; an immediate
    // exit does neither (what it had to say is already on the error channel).
    enum class Kind { fatal, immediateExit };

    FatalError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind() const { return kind_; }
    bool writesLog() const { return kind_ == Kind::fatal; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Kind kind_;
    std::string message_;
};

// Raises a fatal error. Caught by the program entry, it writes "\n", the
// message and "\n\n" on the error channel, then the log file, and the run
// ends with status 1. Messages assembled piecewise on the channels beforehand
// are completed with an empty message.
[[noreturn]] void fatalError(std::string_view message);

// Raises an immediate exit: the run ends with status 1 without writing the
// log file or anything more on the channels.
[[noreturn]] void immediateExit();

// What the program entry does with a caught error; returns the exit status.
int reportFatalError(const FatalError& error);

}  // namespace tarnwick

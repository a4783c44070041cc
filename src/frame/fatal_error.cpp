/*
 * Raises the two kinds of run-ending error as exceptions and turns a caught one into output and an
 * exit status.
 */
#include "frame/fatal_error.hpp"

#include <cstdio>

#include "frame/output.hpp"
#include "frame/text.hpp"

namespace tarnwick {

void fatalError(std::string_view message) { throw FatalError(FatalError::Kind::fatal, std::string(message)); }

void immediateExit() { throw FatalError(FatalError::Kind::immediateExit, std::string()); }

int reportFatalError(const FatalError& error) {
    if (error.writesLog()) {
        printError("\n");
        printError(error.message());
        printError("\n\n");
        // A log that cannot be written is only reported; the status stays 1.
        if (!writeLogFile()) printError(cat("Cannot write log file: ", processState().logFileName, "!\n\n"));
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return 1;
}

}  // namespace tarnwick

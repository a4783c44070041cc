#pragma once
// Checking fatal errors in-process: run a statement, and when it raises a
// fatal error, report it as the program entry would (its message on the
// error channel and the log file written, for a fatal error that writes the
// log), so that standard error holds what the program would have put there.

#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame/fatal_error.hpp"

namespace tarnwick::testing {

struct FatalOutcome {
    bool raised = false;
    FatalError::Kind kind = FatalError::Kind::fatal;
    std::string standardError;   // as the program would have written it
};

// Runs the statement with screen output off; standard error is captured.
FatalOutcome runCatchingFatal(const std::function<void()>& statement);

}  // namespace tarnwick::testing

// The statement must raise a fatal error (of either kind: the run would end
// with status 1), and the standard error it gives must contain a match of
// the regular expression.
#define EXPECT_FATAL(statement, regex)                                                                  \
    do {                                                                                                \
        const ::tarnwick::testing::FatalOutcome fatalOutcome_ =                                         \
            ::tarnwick::testing::runCatchingFatal([&] { statement; });                                 \
        EXPECT_TRUE(fatalOutcome_.raised) << #statement " did not raise a fatal error";                 \
        if (fatalOutcome_.raised) {                                                                     \
            EXPECT_THAT(fatalOutcome_.standardError, ::testing::ContainsRegex(regex));                  \
        }                                                                                               \
    } while (false)

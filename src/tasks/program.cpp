#include "tasks/program.hpp"

#include <ctime>
#include <string>
#include <vector>

#include "frame/banner.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/random.hpp"
#include "frame/run_time.hpp"
#include "frame/text.hpp"
#include "tasks/task_runner.hpp"

namespace tarnwick {

namespace {

// Builds with the address sanitizer free everything, so that its leak
// check, when on, finds only real leaks.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

int run(int argc, char** argv, bool exiting) {
    const std::time_t start = std::time(nullptr);
    ProcessState& state = processState();
    state.screenOutput = true;
    state.logFileName = "tarnwick.log";

    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.size() == 1) {
        printUsage();
        return 0;
    }

    auto runner = std::make_unique<TaskRunner>(std::move(arguments));
    runner->readArguments();
    runner->checkFiles();
    printBanner();

    uint32_t seed = runner->seed();
    if (seed == 0) seed = static_cast<uint32_t>(std::time(nullptr));
    runner->setSeed(seed);
    runner->context().randomSeed = seed;
    seedRandom(seed);
    print(cat("Random seed: ", seed, "\n"));

    runner->runTasks();

    const std::time_t finish = std::time(nullptr);
    print(cat("\nRun time: ", formatRunTime(static_cast<double>(finish - start)), "\n\n"));
    if (exiting && !kSanitized) static_cast<void>(runner->releaseContext().release());   // (see program.hpp)
    runner.reset();
    if (!writeLogFile()) {
        printError(cat("\nCannot write log file: ", state.logFileName, "!\n\n"));
        return 1;
    }
    return 0;
}

}  // namespace

// Fatal errors raised anywhere in the run end up here, after everything the
// run had built has been destroyed.
int runProgram(int argc, char** argv, bool exiting) {
    try {
        return run(argc, argv, exiting);
    } catch (const FatalError& error) {
        return reportFatalError(error);
    }
}

}  // namespace tarnwick

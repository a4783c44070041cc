#pragma once
// Owns the tasks and the shared context; reads the options that create and
// configure the tasks, then runs the tasks in creation order.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame/option_reader.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/run_files.hpp"
#include "tasks/task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

class TaskRunner {
public:
    explicit TaskRunner(std::vector<std::string> arguments);
    ~TaskRunner();

    // Walks the command-line arguments: options, and parameter files read at once.
    void readArguments();
    // Reads one option token; false when the token names no option.
    bool readOption(const std::string& token);
    void readParameterFile(const std::string& fileName);

    // Before any task runs: refuses an output file that is one of the run's
    // inputs, and a log file that cannot be created.
    void checkFiles();

    void runTasks();

    // The last task of a type, created first when the type has none.
    Task& mostRecentTask(size_t type);

    // Destroys the tasks (they may hold files) and hands the context over:
    // for a caller about to end the process, which leaves the data and the
    // networks the context holds, memory only, to the process's exit.
    std::unique_ptr<TaskContext> releaseContext();

    uint32_t seed() const { return seed_; }
    void setSeed(uint32_t s) { seed_ = s; }
    TaskContext& context() { return *context_; }
    const std::vector<std::unique_ptr<Task>>& tasks() const { return allTasks_; }

private:
    Task& createTask(size_t type);
    size_t orderOf(const Task& task) const;

    OptionRegistry registry_;
    OptionReader reader_;
    std::unique_ptr<TaskContext> context_;
    std::vector<std::unique_ptr<Task>> allTasks_;
    std::vector<std::vector<Task*>> tasksByType_;
    std::set<std::string> usedTaskNames_;
    RunFiles runFiles_;
    uint32_t seed_ = 0;
};

}  // namespace tarnwick

/*
 * Turns the command line into a list of tasks and runs them. Tokens reach readOption from
 * readArguments or through readParameterFile, and there they change run settings, create a task or
 * configure the latest task of a type. File names noted on the way are compared by checkFiles,
 * which therefore belongs after all reading and before runTasks. The vector allTasks_ owns the
 * tasks and its order is the run order, while tasksByType_ holds plain pointers to the same tasks.
 */
#include "tasks/task_runner.hpp"

#include <optional>

#include "frame/banner.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/separator.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "tasks/task_catalogue.hpp"

namespace tarnwick {

TaskRunner::TaskRunner(std::vector<std::string> arguments)
    : reader_(std::move(arguments)), context_(std::make_unique<TaskContext>()) {
    registerAllTasks(registry_);
    // The lists are indexed by type number, so the registry must be full before they are sized.
    tasksByType_.resize(registry_.numberOfTaskTypes());
}

// Tasks go first: they may hold pointers into the context.
TaskRunner::~TaskRunner() {
    allTasks_.clear();
    context_.reset();
}

std::unique_ptr<TaskContext> TaskRunner::releaseContext() {
    // The plain pointers go before their tasks are destroyed. Afterwards context_ is null, so
    // context() may no longer be called.
    for (std::vector<Task*>& tasks : tasksByType_) tasks.clear();
    allTasks_.clear();
    return std::move(context_);
}

Task& TaskRunner::createTask(size_t type) {
    allTasks_.push_back(registry_.taskType(type).create());
    Task* task = allTasks_.back().get();
    tasksByType_[type].push_back(task);
    return *task;
}

Task& TaskRunner::mostRecentTask(size_t type) {
    if (tasksByType_[type].empty()) return createTask(type);
    return *tasksByType_[type].back();
}

bool TaskRunner::readOption(const std::string& token) {
    ProcessState& state = processState();
    reader_.beginOption(token);
    if (token == "-log") {
        state.logFileName = reader_.nextStringValue();
        runFiles_.setLogFile(state.logFileName);
    } else if (token == "-so") {
        state.screenOutput = false;
    } else if (token == "-seed") {
        seed_ = static_cast<uint32_t>(reader_.nextCountValue(std::numeric_limits<uint32_t>::max()));
        context_->randomSeed = seed_;
    } else if (token == "-free-memory") {
        state.freeMemory = true;
    } else if (token == "-threads") {
        const std::string value = reader_.nextStringValue();
        const std::optional<unsigned> threads = parseThreadsValue(value);
        if (!threads)
            fatalError(cat("The option -threads takes a whole number of threads from 0 to 4096 (0 for every core), "
                           "not \"", value, "\"!"));
        setThreadsOption(*threads);
    } else if (const OptionRegistry::Option* option = registry_.find(token)) {
        // An option without an apply function starts a new task; the others configure the latest
        // task of their type. After two tasks of one type, a setting therefore reaches only the
        // second.
        if (!option->apply) {
            createTask(option->taskType);
        } else {
            Task& task = mostRecentTask(option->taskType);
            option->apply(task, reader_);
            // Must follow apply, which takes the option's values from the reader.
            runFiles_.recordOption(token, reader_.valuesTaken(), &task, orderOf(task));
        }
    } else {
        return false;
    }
    return true;
}

// The place of a task in the run order, from 1.
size_t TaskRunner::orderOf(const Task& task) const {
    // Testing k before decrementing it lets the unsigned index stop at 0 without wrapping.
    for (size_t k = allTasks_.size(); k-- > 0;)
        if (allTasks_[k].get() == &task) return k + 1;
    return RunFiles::kBeforeTasks;
}

void TaskRunner::checkFiles() {
    std::vector<const Task*> tasks;
    for (const auto& task : allTasks_) tasks.push_back(task.get());
    // Taken from the process state again, so a log name that did not come through -log is checked
    // too.
    runFiles_.setLogFile(processState().logFileName);
    runFiles_.checkOutputs(tasks);
    checkLogFileCanBeCreated();
}

void TaskRunner::readParameterFile(const std::string& fileName) {
    if (!reader_.openParameterFile(fileName)) {
        printBanner();
        fatalError(cat("Cannot read parameter file: ", fileName, "!"));
    }
    runFiles_.addInput("parameter file", fileName, RunFiles::kBeforeTasks);
    std::string token;
    while (reader_.nextParameterToken(token)) {
        // Tokens that are not options are skipped here, whereas on the command line they name
        // parameter files.
        if (token.size() < 2 || token[0] != '-') continue;
        if (!readOption(token)) {
            printBanner();
            fatalError(cat("Unrecognised option, ", token, ", in parameter file: ", fileName, "!"));
        }
    }
    reader_.closeParameterFile();
}

void TaskRunner::readArguments() {
    const auto& args = reader_.arguments();
    // Resumes after the last argument the reader took, so an option's values are not read as
    // options or file names.
    for (size_t i = 1; i < args.size(); i = reader_.position() + 1) {
        reader_.setPosition(i);
        const std::string& arg = args[i];
        if (!arg.empty() && arg[0] == '-') {
            if (!readOption(arg)) {
                printBanner();
                fatalError(cat("Unrecognised command line option: ", arg, "!"));
            }
        } else {
            readParameterFile(arg);
        }
    }
}

void TaskRunner::runTasks() {
    size_t n = 0;
    for (auto& task : allTasks_) {
        ++n;
        print(kSeparatorLine);
        // The number counts named tasks too: an unnamed third task becomes "Task-3", which clashes
        // if another task was given that name.
        if (task->name.empty()) task->name = cat("Task-", n);
        if (!usedTaskNames_.insert(task->name).second) {
            printError(cat("Task name \"", task->name, "\" is repeated, task names must be unique!"));
            fatalError("");
        }
        task->announce();
        // Set after announce, so announce must not use the context.
        task->context = context_.get();
        task->initialise();
        task->doTask();
        task->outputResults();
        print(kSeparatorLine);
    }
}

}  // namespace tarnwick

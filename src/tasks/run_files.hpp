#pragma once
// The files a run reads and writes, as its options name them, and the check
// that no output would overwrite an input.
//
// A file is compared by what it is (device and inode), not by its name, so
// "data.dat", "./data.dat" and a link to it are one file. An output clashes
// with an input when it exists as the same file and is written before the
// input has been read: by a task at or after the reading task, by the log
// (written at the end), or at all when the input is read while the options
// are read (parameter files, include and exclude lists). A task writing a
// file that a later task reads is a pipeline, not a clash.

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

class Task;

class RunFiles {
public:
    // Read while the options are read, before every task.
    static constexpr size_t kBeforeTasks = 0;
    // The log: written after every task.
    static constexpr size_t kAfterTasks = static_cast<size_t>(-1);

    // Records the files named by an option just read, given its values and
    // the place in the run order (task position + 1) of the task it set.
    void recordOption(const std::string& option, const std::vector<std::string>& values, const Task* task,
                      size_t order);
    void addInput(const std::string& option, const std::string& path, size_t order);
    void addOutput(const std::string& option, const std::string& path, size_t order);

    // The log file: checked at once against every input so far, and every
    // later input is checked against it, so that a log written at a fatal
    // error while the options are still read never lands on an input.
    void setLogFile(const std::string& path);

    // Adds the outputs that tasks write by default (when their option is
    // not given) and refuses the first output that clashes with an input.
    void checkOutputs(const std::vector<const Task*>& tasks);

private:
    struct File {
        std::string option;
        std::string path;
        size_t order;
    };
    void check(const File& output, const File& input) const;

    std::vector<File> inputs_;
    std::vector<File> outputs_;
    std::string logFile_;
};

}  // namespace tarnwick

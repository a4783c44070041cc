#pragma once
// The input-data task: loads one data file (text or PLINK binary genotypes)
// into the data store and prints a summary of what it loaded.

#include "data/data_file_input.hpp"
#include "tasks/task.hpp"

namespace tarnwick {

class OptionRegistry;

// The options and what was read come from DataFileInput; the task numbers
// the file, has it read and prints what it loaded.
class InputDataTask : public Task, public DataFileInput {
public:
    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);
};

}  // namespace tarnwick

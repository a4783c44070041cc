// The text data reader on arbitrary files: the first byte picks the data
// type, the separator and the number of ID columns; the rest is the file.
// Every file is either loaded or refused with a fatal error.

#include <cstdint>

#include "data/all_node_data.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    if (size == 0) return 0;
    static const InputDataType kTypes[] = {InputDataType::Cts, InputDataType::Discrete, InputDataType::Factor, InputDataType::CtsSnpText, InputDataType::DiscreteSnpText,
                                 InputDataType::FactorSnpText};
    const uint8_t choice = data[0];
    TaskContext context;
    InputDataTask task;
    task.name = "Task-1";
    task.dataFileType = kTypes[choice % 6];
    task.csv = (choice >> 3) & 1;
    task.numberOfIdColumns = (choice >> 4) & 3;
    task.ctsMissingValueSet = (choice >> 6) & 1;
    task.dataFileName = fuzzing::scratchFile("data.dat", {reinterpret_cast<const char*>(data) + 1, size - 1});
    task.context = &context;
    fuzzing::refusedIsFine([&] {
        task.doTask();
        task.outputResults();
        context.allNodeData().checkDataSizes();
    });
    return 0;
}

// Include and exclude lists on arbitrary files, then a small data file
// loaded through them: read whole or refused.

#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    if (size == 0) return 0;
    static const std::string dataFile = fuzzing::scratchFile("list-data.dat", "ID1 ID2 a b c\ni 1 1 2 3\nj 2 4 5 6\n");
    TaskContext context;
    InputDataTask task;
    task.name = "Task-1";
    task.dataFileType = InputDataType::Cts;
    task.dataFileName = dataFile;
    task.context = &context;
    const std::string list = fuzzing::scratchFile("list.txt", {reinterpret_cast<const char*>(data) + 1, size - 1});
    fuzzing::refusedIsFine([&] {
        task.readVariableList(list, data[0] & 1);
        task.doTask();
        task.outputResults();
    });
    return 0;
}

// PLINK filesets on arbitrary bytes: the input is cut at its first two NUL
// bytes into the .fam, the .bim and the .bed (after a mode byte that picks
// the data type). Every fileset is loaded whole or refused.

#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    if (size == 0) return 0;
    static const InputDataType kTypes[] = {InputDataType::DiscreteSnpBinary, InputDataType::CtsSnpBinary, InputDataType::FactorSnpBinary};
    const auto parts = fuzzing::pieces(data + 1, size - 1, 3);
    fuzzing::scratchFile("g.fam", parts[0]);
    fuzzing::scratchFile("g.bim", parts[1]);
    TaskContext context;
    InputDataTask task;
    task.name = "Task-1";
    task.dataFileType = kTypes[data[0] % 3];
    task.dataFileName = fuzzing::scratchFile("g.bed", parts[2]);
    task.context = &context;
    fuzzing::refusedIsFine([&] {
        task.doTask();
        task.outputResults();
    });
    return 0;
}

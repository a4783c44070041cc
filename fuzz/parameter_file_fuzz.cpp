// Parameter files on arbitrary text: every option and value is read or the
// run is refused with a fatal error; no task is run.

#include <unistd.h>

#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "tasks/task_runner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    // Files the parameters name (include and exclude lists are read at
    // once) are looked for in the scratch directory.
    static const bool inScratch = chdir(fuzzing::scratchDirectory().c_str()) == 0;
    (void)inScratch;
    const std::string file = fuzzing::scratchFile("parameters.txt", {reinterpret_cast<const char*>(data), size});
    fuzzing::refusedIsFine([&] {
        TaskRunner runner({"tarnwick", file});
        runner.readArguments();
    });
    return 0;
}

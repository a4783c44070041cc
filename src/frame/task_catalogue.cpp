// Every task type the program has, with its options.

#include "data/input_data_task.hpp"
#include "frame/option_registry.hpp"

namespace tarnwick {

void registerAllTasks(OptionRegistry& registry) {
    InputDataTask::registerOptions(registry);
}

}  // namespace tarnwick

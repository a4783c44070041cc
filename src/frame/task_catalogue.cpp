// Every task type the program has, with its options. The order of
// registration does not matter: tasks run in the order their options appear.

#include "data/input_data_task.hpp"
#include "frame/option_registry.hpp"
#include "models/posterior_tasks.hpp"
#include "network/io/input_network_task.hpp"
#include "network/io/output_network_task.hpp"
#include "network/markov_blanket_task.hpp"
#include "network/network_score_task.hpp"
#include "search/search_network_models_task.hpp"

namespace tarnwick {

void registerAllTasks(OptionRegistry& registry) {
    InputDataTask::registerOptions(registry);
    InputNetworkTask::registerOptions(registry);
    CalculatePosteriorTask::registerOptions(registry);
    CalculateNetworkScoreTask::registerOptions(registry);
    CalculateMarkovBlanketTask::registerOptions(registry);
    SearchNetworkModelsTask::registerOptions(registry);
    OutputNetworkTask::registerOptions(registry);
    OutputPriorsTask::registerOptions(registry);
    OutputPosteriorsTask::registerOptions(registry);
}

}  // namespace tarnwick

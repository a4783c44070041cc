/*
 * Fills a registry by handing it to the registerOptions of one task type after another.
 * TaskRunner's constructor calls this before it reads an option, then sizes its per-type task
 * lists from the number of types registered. A type that is not called here is missing from the
 * runner's registry, so its options are refused as unrecognised.
 */
#include "tasks/task_catalogue.hpp"

#include "tasks/average_networks_task.hpp"
#include "tasks/calculate_markov_blanket_task.hpp"
#include "tasks/calculate_network_score_task.hpp"
#include "tasks/calculate_posterior_task.hpp"
#include "tasks/calculate_recall_precision_task.hpp"
#include "tasks/impute_estimate_recall_precision_task.hpp"
#include "tasks/impute_network_data_task.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/input_network_task.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/output_network_task.hpp"
#include "tasks/output_posteriors_task.hpp"
#include "tasks/output_priors_task.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/simulate_network_data_task.hpp"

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
    CalculateRecallPrecisionTask::registerOptions(registry);
    ImputeEstimateRecallPrecisionTask::registerOptions(registry);
    ImputeNetworkDataTask::registerOptions(registry);
    // Covers simulations created by options; a task that embeds one sets its fields directly and
    // does not need the registry.
    SimulateNetworkDataTask::registerOptions(registry);
    AverageNetworksTask::registerOptions(registry);
}

}  // namespace tarnwick

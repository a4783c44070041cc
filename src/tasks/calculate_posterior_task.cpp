/*
 * Fits the posteriors of a network that must be free of loops; the inherited prepareNetwork runs
 * first, before the network is checked or used.
 */
#include "tasks/calculate_posterior_task.hpp"

#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "tasks/option_registry.hpp"
#include "network/scorable_network.hpp"

namespace tarnwick {

void CalculatePosteriorTask::announce() {
    printTaskName();
    print("Calculating posterior\n");
}

void CalculatePosteriorTask::doTask() {
    prepareNetwork();
    requireNoLoop(*network);
    network->calculatePosteriors();
}

// This task adds no result lines of its own to the report.
void CalculatePosteriorTask::reportResult() {}

void CalculatePosteriorTask::registerOptions(OptionRegistry& registry) {
    using T = CalculatePosteriorTask;
    size_t type = registry.addTaskType("-calc-posterior", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
}

}  // namespace tarnwick

/*
 * Fits the posteriors of a registered network, scores it and writes them to a file, leaving to the
 * base class the network's lookup and the report lines that name it.
 */
#include "tasks/output_posteriors_task.hpp"

#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "tasks/option_registry.hpp"

namespace tarnwick {

void OutputPosteriorsTask::announce() {
    printTaskName();
    print("Outputting posteriors\n");
}

void OutputPosteriorsTask::doTask() {
    prepareNetwork();
    network->calculatePosteriors();
    network->calculateScore();
    network->outputPosteriors(posteriorsFileName);
}

// Called at the end of ParameterTask::outputResults, after the lines naming the network.
void OutputPosteriorsTask::reportResult() { print(cat("Output posteriors to file: ", posteriorsFileName, "\n")); }

void OutputPosteriorsTask::registerOptions(OptionRegistry& registry) {
    using T = OutputPosteriorsTask;
    size_t type = registry.addTaskType("-output-posteriors", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addString<T>(type, "-output-posteriors-file", &T::posteriorsFileName);
}

}  // namespace tarnwick

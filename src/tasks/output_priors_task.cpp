/*
 * Writes the priors of a registered network to a file once its posteriors have been calculated;
 * the base class finds and checks the network and prints its name and structure.
 */
#include "tasks/output_priors_task.hpp"

#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "tasks/option_registry.hpp"

namespace tarnwick {

void OutputPriorsTask::announce() {
    printTaskName();
    print("Outputting priors\n");
}

void OutputPriorsTask::doTask() {
    prepareNetwork();
    // Runs before outputPriors even though only the priors are written.
    network->calculatePosteriors();
    network->outputPriors(priorsFileName);
}

void OutputPriorsTask::reportResult() { print(cat("Output priors to file: ", priorsFileName, "\n")); }

void OutputPriorsTask::registerOptions(OptionRegistry& registry) {
    using T = OutputPriorsTask;
    size_t type = registry.addTaskType("-output-priors", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addString<T>(type, "-output-priors-file", &T::priorsFileName);
}

}  // namespace tarnwick

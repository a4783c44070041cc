/*
 * Runs the three parameter tasks on a named network and registers their command options. Each
 * doTask first calls prepareNetwork, which sets the network pointer that the later steps and
 * outputResults dereference, so results can be reported only after doTask has run. outputResults
 * prints the common lines and then leaves the task's own line to reportResult.
 */
#include "models/posterior_tasks.hpp"

#include "data/all_node_data.hpp"
#include "frame/option_registry.hpp"
#include "frame/output.hpp"
#include "frame/task_context.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

void ParameterTask::prepareNetwork() {
    network = &findNetwork();
    context->allNodeData().checkDataSizes();
    // The list is rebuilt from the network at hand and handed to the context, before any posterior
    // is calculated.
    context->keepExcludedIndividuals(network->buildExcludedIndividuals());
}

void ParameterTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    print(cat("Network Structure: ", network->getStructureString(300), "\n"));
    reportResult();
}

void CalculatePosteriorTask::announce() {
    printTaskName();
    print("Calculating posterior\n");
}

void CalculatePosteriorTask::doTask() {
    prepareNetwork();
    networkHasLoop = network->hasLoop();
    // A network with a loop is left without new posteriors; the flag is kept so that reportResult
    // can say so later.
    if (!networkHasLoop) network->calculatePosteriors();
}

void CalculatePosteriorTask::reportResult() {
    if (networkHasLoop) print("The network contains a loop!\n");
}

void OutputPriorsTask::announce() {
    printTaskName();
    print("Outputting priors\n");
}

void OutputPriorsTask::doTask() {
    prepareNetwork();
    // Posteriors are calculated even though only priors are written, and this must come before the
    // output call.
    network->calculatePosteriors();
    network->outputPriors(priorsFileName);
}

void OutputPriorsTask::reportResult() { print(cat("Output priors to file: ", priorsFileName, "\n")); }

void OutputPosteriorsTask::announce() {
    printTaskName();
    print("Outputting posteriors\n");
}

void OutputPosteriorsTask::doTask() {
    prepareNetwork();
    network->calculatePosteriors();
    // The returned score is dropped; the call is made for what it leaves in the network before the
    // posteriors are written.
    network->calculateScore();
    network->outputPosteriors(posteriorsFileName);
}

void OutputPosteriorsTask::reportResult() { print(cat("Output posteriors to file: ", posteriorsFileName, "\n")); }

void CalculatePosteriorTask::registerOptions(OptionRegistry& registry) {
    using T = CalculatePosteriorTask;
    // The returned type number ties the options below to this task, so the task type has to be
    // registered first.
    size_t type = registry.addTaskType("-calc-posterior", [] { return std::make_unique<T>(); });
    registry.addName<T>(type, "-calc-posterior-name");
    registry.addString<T>(type, "-calc-posterior-network-name", &T::networkName);
}

void OutputPriorsTask::registerOptions(OptionRegistry& registry) {
    using T = OutputPriorsTask;
    size_t type = registry.addTaskType("-output-priors", [] { return std::make_unique<T>(); });
    registry.addName<T>(type, "-output-priors-name");
    registry.addString<T>(type, "-output-priors-network-name", &T::networkName);
    registry.addString<T>(type, "-output-priors-file", &T::priorsFileName);
}

void OutputPosteriorsTask::registerOptions(OptionRegistry& registry) {
    using T = OutputPosteriorsTask;
    size_t type = registry.addTaskType("-output-posteriors", [] { return std::make_unique<T>(); });
    registry.addName<T>(type, "-output-posteriors-name");
    registry.addString<T>(type, "-output-posteriors-network-name", &T::networkName);
    registry.addString<T>(type, "-output-posteriors-file", &T::posteriorsFileName);
}

}  // namespace tarnwick

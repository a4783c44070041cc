/*
 * Builds the Markov blanket of one chosen node as a network of its own and prints its structure
 * beside that of the source. doTask stores plain pointers to both networks and outputResults reads
 * them, so doTask has to run first.
 */
#include "tasks/calculate_markov_blanket_task.hpp"

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "models/network_factory.hpp"
#include "network/network.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

void CalculateMarkovBlanketTask::announce() {
    printTaskName();
    print("Calculating Markov blanket\n");
}

void CalculateMarkovBlanketTask::doTask() {
    // Without a node there is nothing to build, so the run ends before any network is looked up.
    if (nodeName.empty()) {
        printError("A node must be chosen with option -markov-blanket-node-name!\n");
        immediateExit();
    }
    network = &findNetwork();
    std::unique_ptr<Network> blanket = makeMarkovBlanketNetwork(*network, nodeName);
    // Taken before the move below empties the unique_ptr; the context then owns the blanket.
    blanketNetwork = blanket.get();
    context->addNetwork(name, std::move(blanket));
}

void CalculateMarkovBlanketTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    print(cat("Node: ", nodeName, "\n"));
    print(cat("Network structure: ", network->getStructureString(300), "\n"));
    print(cat("Markov blanket network structure: ", blanketNetwork->getStructureString(300), "\n"));
}

void CalculateMarkovBlanketTask::registerOptions(OptionRegistry& registry) {
    using T = CalculateMarkovBlanketTask;
    size_t type = registry.addTaskType("-markov-blanket", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addString<T>(type, "-markov-blanket-node-name", &T::nodeName);
}

}  // namespace tarnwick

/*
 * Finds and checks the network that a derived task works on, then reports it ahead of the derived
 * task's own line.
 */
#include "tasks/parameter_task.hpp"

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "tasks/task_context.hpp"
#include "network/scorable_network.hpp"

namespace tarnwick {

void ParameterTask::prepareNetwork() {
    network = &findNetwork();
    context->allNodeData().checkDataSizes();
    requireIncludedIndividuals(*network, *network->buildExcludedIndividuals());
}

// Needs the pointer that prepareNetwork set during doTask.
void ParameterTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    print(cat("Network Structure: ", network->getStructureString(300), "\n"));
    reportResult();
}

}  // namespace tarnwick

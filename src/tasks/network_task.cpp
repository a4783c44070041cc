/*
 * Picks a task's network: the one named, otherwise the one added last.
 */
#include "tasks/network_task.hpp"

#include "tasks/task_context.hpp"

namespace tarnwick {

Network& NetworkTask::findNetwork() {
    if (!networkName.empty()) return *context->getNetwork(networkName);
    return *context->getPreviousNetwork(networkName);
}

}  // namespace tarnwick

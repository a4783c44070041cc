/*
 * Resolves a task's network by its name, or the context's previous one when unnamed.
 */
#include "frame/network_task.hpp"

#include "frame/task_context.hpp"

namespace tarnwick {

Network& NetworkTask::findNetwork() {
    if (!networkName.empty()) return *context->getNetwork(networkName);
    return *context->getPreviousNetwork(networkName);
}

}  // namespace tarnwick

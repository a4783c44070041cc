#include "tasks/network_copies.hpp"

#include "data/all_node_data.hpp"
#include "network/network.hpp"
#include "network/scorable_network.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

Network& makeNetworkCopy(TaskContext& context, Network& source, const std::string& name, bool newData) {
    // A copy is scored, simulated from, searched or fitted, none of which
    // means anything for a network with a loop.
    requireNoLoop(source);
    std::unique_ptr<Network> copy = makeNetworkCopy(context.allNodeData(), source, name, newData);
    Network& registered = *copy;
    context.addNetwork(name, std::move(copy));
    return registered;
}

void removeNetworkCopy(TaskContext& context, const std::string& name) {
    std::unique_ptr<Network> copy = context.removeNetwork(name);
    copy->deleteAllNodeData();
}

}  // namespace tarnwick

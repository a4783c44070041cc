#include "tasks/network_copies.hpp"

#include "data/all_node_data.hpp"
#include "network/network.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

KeepExcludedList keepIn(TaskContext& context) {
    return [&context](std::unique_ptr<BitVector> list) { return context.keepExcludedIndividuals(std::move(list)); };
}

Network& makeNetworkCopy(TaskContext& context, Network& source, const std::string& name, bool newData) {
    std::unique_ptr<Network> copy = makeNetworkCopy(context.allNodeData(), source, name, newData, keepIn(context));
    Network& registered = *copy;
    context.addNetwork(name, std::move(copy));
    return registered;
}

void setUpBootstrapData(BootstrapData& data, TaskContext& context, Network& copy, const Network& source,
                        bool includeMissing, double percentage) {
    setUpBootstrapData(data, copy, source, includeMissing, percentage, keepIn(context));
}

void removeNetworkCopy(TaskContext& context, const std::string& name) {
    std::unique_ptr<Network> copy = context.removeNetwork(name);
    copy->deleteAllNodeData();
}

}  // namespace tarnwick

// The context's registry of networks by name.

#include <algorithm>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/separator.hpp"
#include "frame/text.hpp"
#include "models/network_factory.hpp"
#include "network/network.hpp"
#include "tasks/network_summary.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

// The map owns the networks, while the name list keeps the order in which they were added, which
// getPreviousNetwork() relies on. Both must change together.
void TaskContext::addNetwork(const std::string& name, std::unique_ptr<Network> network) {
    if (networks_.count(name)) fatalError(cat("Attempt to add network \"", name, "\" twice!\n"));
    networks_[name] = std::move(network);
    networkNames_.push_back(name);
}

// Ownership passes to the caller, so the network is destroyed when the returned pointer is
// dropped.
std::unique_ptr<Network> TaskContext::removeNetwork(const std::string& name) {
    auto it = networks_.find(name);
    if (it == networks_.end()) fatalError(cat("Attempt to remove network \"", name, "\" that does not exist!\n"));
    // Moved out before the entry is erased, since erasing would destroy the network with it.
    std::unique_ptr<Network> network = std::move(it->second);
    networks_.erase(it);
    networkNames_.erase(std::remove(networkNames_.begin(), networkNames_.end(), name), networkNames_.end());
    return network;
}

// The pointer is only lent: the context still owns the network. An unknown name stops the run, so
// callers need no null check.
Network* TaskContext::getNetwork(const std::string& name) const {
    auto it = networks_.find(name);
    if (it == networks_.end()) fatalError(cat("Attempt to access network \"", name, "\", which does not exist!\n"));
    return it->second.get();
}

// Returns the network added last and writes its name to the argument. With none registered it
// builds one from all loaded data, registers it and prints its summary; a second call then finds
// that network instead of building another.
Network* TaskContext::getPreviousNetwork(std::string& networkName) {
    if (!networkNames_.empty()) {
        networkName = networkNames_.back();
        return getNetwork(networkName);
    }
    std::unique_ptr<Network> created = createNetworkFromData();
    // Taken before the move into the registry, as the summary below still needs the network.
    Network* network = created.get();
    networkName = "defaultNetwork";
    addNetwork(networkName, std::move(created));

    print(kSeparatorLine);
    print(cat("Loading ", networkName, " network\n"));
    print(cat("Network type: ", network->getNetworkType(), "\n"));
    print(cat("Network score type: ", network->getScoreTypeName(), "\n"));
    printNodeAndEdgeCounts(network->countNodesAndEdges());
    print(cat("Network Structure: ", network->getStructureString(300), "\n"));
    if (network->hasLoop()) print("The network contains a loop!\n");
    if (network->scoreType == ScoreType::Bayes || network->kind() == NetworkKind::Deal)
        print(cat("Imaginary sample size: ", network->imaginarySampleSize, "\n"));
    printDataAtEachNode(*network);
    print(kSeparatorLine);
    return network;
}

std::unique_ptr<Network> TaskContext::createNetworkFromData() {
    AllNodeData& store = *allNodeData_;
    // The emptiness test must come first, as firstData() needs a variable to return.
    if (store.empty() || store.firstData().getNumberOfValues() == 0) fatalError("No data loaded to create a network!");
    std::unique_ptr<Network> network = makeNetwork(NetworkKind::BNLearn, &store, scoreCode, ScoreFix::None);
    // By number, not by name: a name such as "a|b" would read as a node description.
    std::vector<unsigned> numbers;
    numbers.reserve(store.all().size());
    for (const auto& [number, data] : store.all()) numbers.push_back(number);
    network->addNodesForData(numbers);
    network->imaginarySampleSize = 12;
    // An empty set: no edge type is ruled out.
    network->setEdgeTypes({});
    return network;
}

}  // namespace tarnwick

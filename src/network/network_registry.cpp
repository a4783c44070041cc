// The context's registry of networks by name.

#include <algorithm>

#include "frame/output.hpp"
#include "frame/task_context.hpp"
#include "network/network.hpp"

namespace tarnwick {

// networks_ owns each network, while networkNames_ keeps the same names in the order of adding, so
// the two must change together. A name already taken is fatal before either is touched.
void TaskContext::addNetwork(const std::string& name, std::unique_ptr<Network> network) {
    if (networks_.count(name)) fatalError(cat("Attempt to add network \"", name, "\" twice!\n"));
    networks_[name] = std::move(network);
    networkNames_.push_back(name);
}

std::unique_ptr<Network> TaskContext::removeNetwork(const std::string& name) {
    auto it = networks_.find(name);
    if (it == networks_.end()) fatalError(cat("Attempt to remove network \"", name, "\" that does not exist!\n"));
    // Ownership has to leave the map before the erase, which would otherwise destroy the network.
    std::unique_ptr<Network> network = std::move(it->second);
    networks_.erase(it);
    // The remaining names keep their relative order, so the last one is still the latest added,
    // which getPreviousNetwork relies on.
    networkNames_.erase(std::remove(networkNames_.begin(), networkNames_.end(), name), networkNames_.end());
    return network;
}

// The pointer is borrowed: the registry still owns the network.
Network* TaskContext::getNetwork(const std::string& name) const {
    auto it = networks_.find(name);
    if (it == networks_.end()) fatalError(cat("Attempt to access network \"", name, "\", which does not exist!\n"));
    return it->second.get();
}

// On success networkName is overwritten with the name found.
Network* TaskContext::getPreviousNetwork(std::string& networkName) {
    if (!networkNames_.empty()) {
        networkName = networkNames_.back();
        return getNetwork(networkName);
    }
    fatalError("No data loaded to create a network!");
}

std::unique_ptr<Network> TaskContext::createNetworkFromData() { fatalError("No data loaded to create a network!"); }

}  // namespace tarnwick

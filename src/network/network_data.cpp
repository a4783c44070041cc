// A network's view of the data: the individuals every model leaves out, node
// data removal, caches and missing-flag copies.

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

std::unique_ptr<BitVector> Network::buildExcludedIndividuals() {
    if (!noDataNodes.empty()) {
        // Most often a name in a network file that is no loaded variable.
        auto place = noDataNodePlaces.find(noDataNodes.begin()->first);
        printError(cat("Node ", noDataNodes.begin()->second->getDisplayName(), " has no data!\n",
                       place == noDataNodePlaces.end()
                           ? std::string()
                           : cat("It comes from ", place->second, ", but no loaded data file has a variable of "
                                 "that name.\n"),
                       "The network requires data for every node except when simulating data, or maybe calculating "
                       "the Markov blanket."));
        fatalError("");
    }
    if (nodes.empty()) fatalError("The network has no nodes!\n");
    Node* first = !discreteNodes.empty() ? discreteNodes.begin()->second : continuousNodes.begin()->second;
    auto list = std::make_unique<BitVector>(first->getNumberOfValues(), false);
    for (auto& [id, node] : discreteNodes) {
        node->addMissingFlags(*list);
        node->excludedIndividuals = list.get();
    }
    for (auto& [id, node] : continuousNodes) {
        node->addMissingFlags(*list);
        node->excludedIndividuals = list.get();
    }
    return list;
}

std::unique_ptr<BitVector> Network::resetExcludedIndividuals(size_t count) {
    auto list = std::make_unique<BitVector>(count, false);
    for (auto& [id, node] : discreteNodes) node->excludedIndividuals = list.get();
    for (auto& [id, node] : continuousNodes) node->excludedIndividuals = list.get();
    return list;
}

void Network::deleteAllNodeData() {
    for (auto& [id, node] : nodes) allNodeData->deleteData(id);
}

void Network::clearNodeCaches() {
    for (auto& [id, node] : nodes) node->clearCache();
}

void Network::copyMissingFlagsTo(Network& other, const std::string& prefix, bool plainNames) const {
    for (const auto& [id, node] : nodes) {
        std::string name = plainNames ? node->getDisplayName() : prefix + node->getDisplayName();
        Node* target = other.getNode(other.allNodeData->getDataNumber(name));
        Data* from = node->getData();
        Data* to = target->getData();
        if (!from || !to) continue;
        for (size_t i = 0; i < from->missing.size() && i < to->missing.size(); ++i) to->missing.set(i, from->missing[i]);
    }
}

}  // namespace tarnwick

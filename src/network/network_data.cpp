// A network's view of the data: the individuals every model leaves out, node
// data removal, caches and missing-flag copies.

#include <atomic>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

// Every list made gets the next number (zero is no list's; the count
// would wrap only after 2^32 lists).
std::atomic<uint32_t> lastExcludedGeneration{0};
std::atomic<size_t> excludedListCount{0};

// A list of `count` individuals, none left out, counted while it lives.
std::shared_ptr<BitVector> makeExcludedList(size_t count) {
    ++excludedListCount;
    return std::shared_ptr<BitVector>(new BitVector(count, false), [](BitVector* list) {
        delete list;
        --excludedListCount;
    });
}

}  // namespace

size_t Network::excludedListsAlive() { return excludedListCount; }

void Network::setExcludedIndividuals(std::shared_ptr<const BitVector> list) {
    const uint32_t generation = ++lastExcludedGeneration;
    for (auto* group : {&discreteNodes, &continuousNodes})
        for (auto& [id, node] : *group) {
            node->excludedIndividuals = list.get();
            node->excludedGeneration = generation;
        }
    excludedIndividuals_ = std::move(list);
}

std::shared_ptr<const BitVector> Network::buildExcludedIndividuals() {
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
    std::shared_ptr<BitVector> list = makeExcludedList(first->getNumberOfValues());
    for (auto& [id, node] : discreteNodes) node->addMissingFlags(*list);
    for (auto& [id, node] : continuousNodes) node->addMissingFlags(*list);
    setExcludedIndividuals(list);
    return list;
}

std::shared_ptr<const BitVector> Network::resetExcludedIndividuals(size_t count) {
    setExcludedIndividuals(makeExcludedList(count));
    return excludedIndividuals_;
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

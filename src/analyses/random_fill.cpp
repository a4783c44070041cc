#include "analyses/random_fill.hpp"

#include <vector>

#include "data/all_node_data.hpp"
#include "frame/random.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

// The factor whose main indicator is `main`, with its level indicators in
// the network; false when the factor cannot be filled whole (no individual
// has it), so that its indicators are filled one by one instead.
bool fillFactor(Network& network, Node& main) {
    std::vector<CtsData*> group{main.getCtsData()};
    for (unsigned level : network.allNodeData->factorGroup(main.nodeId))
        if (Node* node = network.findNode(level)) group.push_back(node->getCtsData());
    for (const CtsData* d : group)
        if (!d) return false;
    const CtsData& first = *group.front();
    std::vector<uint32_t> observed;
    for (size_t i = 0; i < first.values.size(); ++i)
        if (!first.missing[i]) observed.push_back(static_cast<uint32_t>(i));
    if (observed.empty()) return false;
    for (size_t i = 0; i < first.values.size(); ++i) {
        if (!group.front()->missing[i]) continue;
        const uint32_t from = observed[randomBelow(observed.size())];
        for (CtsData* d : group) {
            d->values[i] = d->values[from];
            d->missing.set(i, false);
        }
    }
    return true;
}

}  // namespace

void fillMissingAtRandom(Network& network) {
    for (auto& [id, node] : network.nodes) {
        if (node->isFactorLevel()) {
            // Filled with the factor's main indicator, unless that could not be done.
            if (!node->getCtsData() || !node->getCtsData()->missing.any()) continue;
        } else if (node->isFactor() && fillFactor(network, *node)) {
            continue;
        }
        node->imputeMissingRandomly();
    }
}

}  // namespace tarnwick

#include "search/restart_networks.hpp"

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/random.hpp"
#include "network/network.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

void makeSearchNetwork(Network& searchNetwork, Network& network, TaskContext& context) {
    AllNodeData& store = *network.allNodeData;
    if (store.empty() || store.firstData().getNumberOfValues() == 0) fatalError("No data loaded to create a network!");
    if (network.nodes.empty()) fatalError("Network has no nodes!");
    for (const auto& [id, node] : network.nodes) searchNetwork.addNodeForData(id);
    context.keepExcludedIndividuals(searchNetwork.buildExcludedIndividuals());
    searchNetwork.imaginarySampleSize = network.imaginarySampleSize;
    searchNetwork.whitelistNodes = network.whitelistNodes;
    searchNetwork.blacklistNodes = network.blacklistNodes;
    searchNetwork.whitelistEdges = network.whitelistEdges;
    searchNetwork.blacklistEdges = network.blacklistEdges;
    searchNetwork.allowedEdgeTypes = network.allowedEdgeTypes;
    searchNetwork.noParentNodes = network.noParentNodes;
    searchNetwork.noChildNodes = network.noChildNodes;
    searchNetwork.setEdgeProbabilities(network.edgeProbabilities, network.edgeTypeProbabilities);
    searchNetwork.suppressZeroVarianceWarning = network.suppressZeroVarianceWarning;
}

// Node ids are data numbers, which in a worker's mirror of a copy run past
// the size of the mirror's store, so the nodes are walked, not the numbers.
void copyEdges(Network& to, const Network& from) {
    to.removeAllEdges();
    for (const auto& [k, source] : from.nodes)
        for (const auto& [p, parent] : source->parents) to.addEdge(p, k);
}

void makeRestartNetwork(Network& searchNetwork, const Network& bestNetwork, unsigned minimum, unsigned maximum,
                        bool jitter) {
    searchNetwork.removeAllEdges();
    const unsigned count = minimum + static_cast<unsigned>(nextRandom()) % (maximum - minimum + 1);
    if (jitter) {
        copyEdges(searchNetwork, bestNetwork);
        for (unsigned i = 0; i < count; ++i) searchNetwork.jitterStep();
    } else {
        for (unsigned i = 0; i < count; ++i) searchNetwork.addRandomEdge();
    }
}

void Network::addRandomEdge() {
    if (nodes.empty()) return;
    const unsigned lo = nodes.begin()->first, hi = nodes.rbegin()->first;
    auto drawNode = [&] {
        unsigned id;
        do id = lo + randomBelow(hi - lo + 1);
        while (!nodes.count(id));
        return id;
    };
    for (int attempt = 0; attempt < 51; ++attempt) {
        const unsigned from = drawNode();
        const unsigned to = drawNode();
        if (hasEdge(from, to) || hasEdge(to, from) || !canHaveEdge(from, to)) continue;
        addEdge(from, to);
        if (!edgeClosesLoop(from, to)) return;
        removeEdge(from, to);
    }
}

void Network::jitterStep() {
    if (nodes.empty()) return;
    const unsigned m = nodes.rbegin()->first;
    auto drawNode = [&] {
        unsigned id;
        do id = 1 + randomBelow(m);
        while (!nodes.count(id));
        return id;
    };
    for (int attempt = 0; attempt < 10001; ++attempt) {
        const unsigned a = drawNode();
        const unsigned b = drawNode();
        if (!canHaveEdge(a, b) || whitelistEdges.count({a, b}) || whitelistEdges.count({b, a})) continue;
        // The edge the step makes: a reversal turns one edge round, else A -> B is added.
        unsigned newFrom = a, newTo = b;
        bool added = false;
        if (hasEdge(a, b)) {
            if (!canHaveEdge(b, a)) continue;
            removeEdge(a, b);
            addEdge(b, a);
            newFrom = b;
            newTo = a;
        } else if (hasEdge(b, a)) {
            removeEdge(b, a);
            addEdge(a, b);
        } else {
            addEdge(a, b);
            added = true;
        }
        // Restart networks stay acyclic, so only the new edge can close a loop.
        if (!edgeClosesLoop(newFrom, newTo)) return;
        removeEdge(newFrom, newTo);
        if (!added) addEdge(newTo, newFrom);
    }
}

}  // namespace tarnwick

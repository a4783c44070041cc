#include "search/restart_networks.hpp"

#include "data/all_node_data.hpp"
#include "frame/bit_vector.hpp"
#include "frame/fatal_error.hpp"
#include "frame/random.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

// One random change for a restart network: a random allowed edge that
// closes no loop (up to 51 tries).
void addRandomEdge(Network& network) {
    const auto& nodes = network.nodes;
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
        if (network.hasEdge(from, to) || network.hasEdge(to, from) || !network.canHaveEdge(from, to)) continue;
        network.addEdge(from, to);
        if (!network.edgeClosesLoop(from, to)) return;
        network.removeEdge(from, to);
    }
}

// One jitter step: reverse or add one random edge (never removing one),
// keeping the network acyclic (up to 10001 tries).
void jitterStep(Network& network) {
    const auto& nodes = network.nodes;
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
        const auto& whitelist = network.constraints.whitelistEdges;
        if (!network.canHaveEdge(a, b) || whitelist.count({a, b}) || whitelist.count({b, a})) continue;
        // The edge the step makes: a reversal turns one edge round, else A -> B is added.
        unsigned newFrom = a, newTo = b;
        bool added = false;
        if (network.hasEdge(a, b)) {
            if (!network.canHaveEdge(b, a)) continue;
            network.removeEdge(a, b);
            network.addEdge(b, a);
            newFrom = b;
            newTo = a;
        } else if (network.hasEdge(b, a)) {
            network.removeEdge(b, a);
            network.addEdge(a, b);
        } else {
            network.addEdge(a, b);
            added = true;
        }
        // Restart networks stay acyclic, so only the new edge can close a loop.
        if (!network.edgeClosesLoop(newFrom, newTo)) return;
        network.removeEdge(newFrom, newTo);
        if (!added) network.addEdge(newTo, newFrom);
    }
}

}  // namespace

void requireSearchData(const Network& network) {
    const AllNodeData& store = *network.allNodeData;
    if (store.empty() || store.firstData().getNumberOfValues() == 0) fatalError("No data loaded to create a network!");
    if (network.nodes.empty()) fatalError("Network has no nodes!");
}

void makeSearchNetwork(Network& searchNetwork, Network& network) {
    requireSearchData(network);
    for (const auto& [id, node] : network.nodes) searchNetwork.addNodeForData(id);
    searchNetwork.buildExcludedIndividuals();
    searchNetwork.imaginarySampleSize = network.imaginarySampleSize;
    searchNetwork.constraints = network.constraints;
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
        for (unsigned i = 0; i < count; ++i) jitterStep(searchNetwork);
    } else {
        for (unsigned i = 0; i < count; ++i) addRandomEdge(searchNetwork);
    }
}

}  // namespace tarnwick

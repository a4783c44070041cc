// Which edges a network may have: edge types by data input, white and black
// lists, nodes without parents or children, and edge probabilities.

#include <algorithm>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/parallel_items.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "network/network.hpp"

namespace tarnwick {

// This and the next three only record the variable's data number; nodes and edges stay as they are
// until a method such as applyWhiteAndBlackLists acts on the lists.
void Network::addWhitelistNode(const std::string& name) { constraints.whitelistNodes.insert(allNodeData->getDataNumber(name)); }
void Network::addBlacklistNode(const std::string& name) { constraints.blacklistNodes.insert(allNodeData->getDataNumber(name)); }
void Network::addNoParentNode(const std::string& name) { constraints.noParentNodes.insert(allNodeData->getDataNumber(name)); }
void Network::addNoChildNode(const std::string& name) { constraints.noChildNodes.insert(allNodeData->getDataNumber(name)); }

// Rebuilds the allowed pairs of data input numbers from the nodes present now, so the nodes must
// be added first. With discrete input 1 and continuous input 2 the pairs are (1,1), (1,2) and
// (2,2); (2,1) is left out because a discrete node takes no continuous parent.
void Network::setEdgeTypes(const std::set<NodePair>& notAllowedTypes) {
    std::set<unsigned> discreteInputs, otherInputs;
    for (const auto& [id, node] : discreteNodes) discreteInputs.insert(node->getDataInputNumber());
    for (const auto& [id, node] : continuousNodes) otherInputs.insert(node->getDataInputNumber());
    // A node without data counts with the continuous ones, so its input gets no pair leading to a
    // discrete input.
    for (const auto& [name, node] : noDataNodes) otherInputs.insert(node->getDataInputNumber());
    constraints.allowedEdgeTypes.clear();
    for (unsigned d : discreteInputs) {
        for (unsigned x : discreteInputs) constraints.allowedEdgeTypes.insert({d, x});
        for (unsigned x : otherInputs) constraints.allowedEdgeTypes.insert({d, x});
    }
    for (unsigned c1 : otherInputs)
        for (unsigned c2 : otherInputs) constraints.allowedEdgeTypes.insert({c1, c2});
    // Erased last, so that a forbidden type wins over the pairs entered above.
    for (const NodePair& p : notAllowedTypes) constraints.allowedEdgeTypes.erase(p);
    // Every SNP takes no parents. Their numbers are looked up by name on the
    // threads (100,000 look-ups at genome scale) and entered in node order,
    // which is mostly number order, so that each goes at the end.
    std::vector<const Node*> snps;
    for (const auto& [id, node] : nodes)
        if (node->isSnp()) snps.push_back(node.get());
    // Sized before the threads start: each item writes its own range of slots, so no lock is
    // needed and node order is kept.
    std::vector<unsigned> numbers(snps.size());
    constexpr size_t kSnpsPerItem = 4096;
    // Rounds up so that the last, partly filled item is included: 10,000 SNPs give 14,095 / 4,096
    // = 3 items, the third covering 8,192 to 9,999. No SNPs give no items.
    forEachItem((snps.size() + kSnpsPerItem - 1) / kSnpsPerItem, threadCount(), [&](unsigned, size_t item) {
        const size_t end = std::min(snps.size(), (item + 1) * kSnpsPerItem);
        for (size_t k = item * kSnpsPerItem; k < end; ++k) numbers[k] = allNodeData->getDataNumber(snps[k]->name);
    });
    // The end is only a hint: a number out of order still lands in its place, at the cost of a
    // search.
    for (unsigned number : numbers) constraints.noParentNodes.emplace_hint(constraints.noParentNodes.end(), number);
}

// The order matters: whitelisted nodes are added before the edges that may need them, blacklisted
// edges go after the whitelisted ones are in, and the check of the whole network comes last.
void Network::applyWhiteAndBlackLists() {
    for (unsigned id : constraints.whitelistNodes) {
        if (constraints.blacklistNodes.count(id)) {
            printError(cat("Node ", allNodeData->getDataName(id), " is in the whitelist AND the blacklist!"));
            fatalError("");
        }
        if (!nodes.count(id)) addNode(allNodeData->getDataName(id));
    }
    for (unsigned id : constraints.blacklistNodes) removeNode(id);
    for (const auto& [from, to] : constraints.whitelistEdges) {
        if (constraints.blacklistEdges.count({from, to}))
            fatalError(cat("Edge ", allNodeData->getDataName(from), " --> ", allNodeData->getDataName(to),
                           " is in the whitelist AND the blacklist!"));
        // With both directions whitelisted, either one satisfies the list. If 3 -> 5 and 5 -> 3
        // are listed, the first one handled is added and the second is skipped here; adding it too
        // would make a loop of two nodes.
        if (hasEdge(to, from) && constraints.whitelistEdges.count({to, from})) continue;
        // An existing edge against a one-way whitelisted edge gives way, so the pair does not end
        // up joined both ways.
        if (hasEdge(to, from)) removeEdge(to, from);
        addEdge(from, to);
    }
    for (const auto& [from, to] : constraints.blacklistEdges) removeEdge(from, to);
    // Tests the edges that were there before as well as the listed ones. Factor levels are passed
    // over because they come with their factor's edge, which is itself tested.
    for (const auto& [id, node] : nodes)
        for (const auto& [pid, parent] : node->parents)
            if (!canHaveEdge(pid, id) && !parent->isFactorLevel()) {
                printError(cat("Edge ", parent->getDisplayName(), " --> ", node->getDisplayName(), " is invalid!", "\n"));
                fatalError("");
            }
}

double Network::getEdgeProbability(unsigned fromId, unsigned toId) const {
    return constraints.priors().probability(*getNode(fromId), *getNode(toId));
}

void Network::setEdgeProbabilities(const std::map<NodePair, double>& byNodes, const std::map<NodePair, double>& byTypes) {
    // Swapping with an empty temporary releases the old entries before the new ones are copied, so
    // both sets are not held at once. The arguments must therefore not be this network's own maps,
    // which would be emptied first.
    if (freeMemory()) {
        std::map<NodePair, double>().swap(constraints.edgeProbabilities);
        std::map<NodePair, double>().swap(constraints.edgeTypeProbabilities);
    }
    constraints.edgeProbabilities = byNodes;
    constraints.edgeTypeProbabilities = byTypes;
}

// Replaces the constraints held here, while edges already in the network stay.
void Network::copyConstraintsFrom(const Network& other) {
    constraints = other.constraints;
    addWhitelistedEdges();
}

// Node ids differ between the two networks, so each is translated through its name: id to name in
// the other network, then prefix + name to a number in this store. The node and edge lists are
// merged into those already here.
void Network::copyConstraintsWithPrefix(const Network& other, const std::string& prefix) {
    auto prefixed = [&](unsigned id) { return prefix + other.getNode(id)->name; };
    for (unsigned id : other.constraints.whitelistNodes) addWhitelistNode(prefixed(id));
    for (unsigned id : other.constraints.blacklistNodes) addBlacklistNode(prefixed(id));
    for (const auto& [from, to] : other.constraints.whitelistEdges)
        constraints.whitelistEdges.insert({allNodeData->getDataNumber(prefixed(from)), allNodeData->getDataNumber(prefixed(to))});
    for (const auto& [from, to] : other.constraints.blacklistEdges)
        constraints.blacklistEdges.insert({allNodeData->getDataNumber(prefixed(from)), allNodeData->getDataNumber(prefixed(to))});
    // Replaced, not merged, and copied untranslated: these are pairs of data input numbers, so
    // both networks must number their inputs alike.
    constraints.allowedEdgeTypes = other.constraints.allowedEdgeTypes;
    for (unsigned id : other.constraints.noParentNodes) addNoParentNode(prefixed(id));
    for (unsigned id : other.constraints.noChildNodes) addNoChildNode(prefixed(id));
    addWhitelistedEdges();
}

// Only adds edges; opposite directions and blacklists are dealt with in applyWhiteAndBlackLists.
void Network::addWhitelistedEdges() {
    for (const auto& [from, to] : constraints.whitelistEdges) addEdge(from, to);
}

}  // namespace tarnwick

/*
 * Ends the run with an explanatory message when a network fails one of two independent checks. The
 * loop check asks hasLoop first and searches for an actual cycle only to word the message. The
 * individuals check counts exclusion flags, and reads the nodes' data only when more than half are
 * set.
 */
#include "network/scorable_network.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "data/data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "nodes/node.hpp"

namespace tarnwick {

namespace {

// A directed cycle of parent edges, as node ids from a node back to it;
// empty when there is none (a loop through a factor's level nodes alone is
// then reported without its path).
std::vector<unsigned> findCycle(const Network& network) {
    // kUnseen must stay first, with value 0, because state[id] creates a missing entry as 0.
    enum : char { kUnseen, kOnPath, kDone };
    std::map<unsigned, char> state;
    std::vector<unsigned> path;
    std::vector<unsigned> cycle;
    // Iterative depth-first walk from child to parent.
    for (const auto& [start, startNode] : network.nodes) {
        if (state[start] != kUnseen) continue;
        // Each entry pairs a node with the next of its parents to visit; path holds the ids of the
        // same nodes in the same order.
        std::vector<std::pair<const Node*, std::map<unsigned, Node*>::const_iterator>> stack;
        stack.push_back({startNode.get(), startNode->parents.begin()});
        state[start] = kOnPath;
        path.push_back(start);
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next == node->parents.end()) {
                state[node->nodeId] = kDone;
                path.pop_back();
                stack.pop_back();
                continue;
            }
            const unsigned parent = next->first;
            const Node* parentNode = next->second;
            // Advance before the push below, which may move the stack's storage and invalidate
            // this reference. When the walk comes back to the node, it goes on with the following
            // parent.
            ++next;
            // A parent still on the path closes a cycle. With path 3, 5, 7, 9 and 5 a parent of 9,
            // the cycle is 5, 7, 9, 5; node 3 only leads into it and is dropped. requireNoLoop
            // prints it reversed, as 5 -> 9 -> 7 -> 5.
            if (state[parent] == kOnPath) {
                auto from = std::find(path.begin(), path.end(), parent);
                cycle.assign(from, path.end());
                cycle.push_back(parent);
                return cycle;
            }
            if (state[parent] == kUnseen) {
                state[parent] = kOnPath;
                path.push_back(parent);
                stack.push_back({parentNode, parentNode->parents.begin()});
            }
        }
    }
    return cycle;
}

}  // namespace

// The network is not const because hasLoop rewrites the mark of every node.
void requireNoLoop(Network& network) {
    if (!network.hasLoop()) return;
    std::vector<unsigned> cycle = findCycle(network);
    std::string loop;
    // The walk goes from child to parent; the loop reads from parent to child.
    for (auto it = cycle.rbegin(); it != cycle.rend(); ++it) {
        if (!loop.empty()) loop += " -> ";
        loop += network.nodes.at(*it)->getDisplayName();
    }
    fatalError(cat("The network contains a loop", loop.empty() ? std::string() : ": " + loop,
                   "!\nA network with a loop cannot be scored, fitted or searched; remove an edge of the loop from "
                   "the network file or the whitelist."));
}

void requireIncludedIndividuals(const Network& network, const BitVector& excluded) {
    const size_t n = excluded.size();
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) out += excluded[i];
    // Exactly half excluded still passes silently: 5 of 10 returns here, 6 of 10 goes on.
    if (n == 0 || 2 * out <= n) return;
    size_t variables = 0, withMissing = 0;
    for (const auto& [id, node] : network.nodes) {
        const Data* data = node->getData();
        if (!data || data->dataType == DataType::NoData) continue;
        ++variables;
        const BitVector& missing = data->missing;
        // One missing value is enough to count the variable, so the scan stops at the first.
        for (size_t i = 0; i < missing.size(); ++i)
            if (missing[i]) {
                ++withMissing;
                break;
            }
    }
    const std::string counts = cat(out, " of the ", n, " individuals are excluded for a missing value in one or more of ",
                                   withMissing, " of the network's ", variables, " variables, leaving ", n - out);
    // With 10 individuals, 6 excluded leaves 4 and only warns, while 9 excluded leaves 1 and is
    // fatal.
    if (n - out >= 2) {
        print(cat("Warning: ", counts, " individuals to fit the network!\n"));
        return;
    }
    fatalError(cat(counts, n - out == 1 ? " individual" : " individuals",
                   ": a network cannot be scored, fitted or searched with fewer than 2.\nImpute the missing values "
                   "first (-impute-network-data), or leave out the variables with the most missing values "
                   "(-input-data-exclude-file)."));
}

}  // namespace tarnwick

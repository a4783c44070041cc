// The all-networks enumeration: every network over the nodes that the edge
// constraints allow, walked like an odometer over the free node pairs.
//
// Each free pair (a, b), a < b, has a state: 1 no edge, 2 the edge a -> b,
// 3 the edge b -> a. Whitelisted edges are fixed; a pair whitelisted in both
// directions alternates between its two directions (its reset state is 2).
// Every step changes the parents of a few nodes only and names them, so
// that a network that keeps its node scores rescores just those.

#include <algorithm>
#include <vector>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

constexpr unsigned kNoEdge = 1;
constexpr unsigned kForward = 2;    // a -> b
constexpr unsigned kBackward = 3;   // b -> a

bool isTwoWayWhitelisted(const Network& network, const NodePair& pair) {
    return network.constraints.whitelistEdges.count({pair.first, pair.second}) != 0 &&
           network.constraints.whitelistEdges.count({pair.second, pair.first}) != 0;
}

unsigned resetState(const Network& network, const NodePair& pair) {
    return isTwoWayWhitelisted(network, pair) ? kForward : kNoEdge;
}

// About a minute of enumeration: a state costs some microseconds (a loop
// test and the rescoring of the nodes whose parents changed), so ten
// million states are about what a present-day machine walks in a minute.
constexpr double kEnumerationLimit = 1e7;

}  // namespace

void Network::setFirstEnumeratedNetwork() {
    removeAllEdges();
    enumerationPairs.clear();
    enumerationStates.clear();
    enumerationChanged_.clear();

    for (const auto& [from, to] : constraints.whitelistEdges) {
        if (!canHaveEdge(from, to)) {
            printError(cat("Edge ", getNode(from)->getDisplayName(), " --> ", getNode(to)->getDisplayName(),
                           " is not allowed, but the white edge list states otherwise!\n"));
            fatalError("");
        }
        if (continuousNodes.count(from) != 0 && discreteNodes.count(to) != 0) {
            printError(cat("Edge ", getNode(from)->getDisplayName(), " --> ", getNode(to)->getDisplayName(),
                           " is not allowed as it is discrete --> cts, but is stated in the list of white edges!\n"));
            fatalError("");
        }
        addEdge(from, to);
    }

    for (auto a = nodes.begin(); a != nodes.end(); ++a) {
        for (auto b = std::next(a); b != nodes.end(); ++b) {
            const NodePair pair{a->first, b->first};
            const bool forward = constraints.whitelistEdges.count(pair) != 0;
            const bool backward = constraints.whitelistEdges.count({pair.second, pair.first}) != 0;
            if (forward != backward) continue;   // fixed by its one whitelisted direction
            if (a->second->isFactorLevel() || b->second->isFactorLevel()) continue;
            if (!canHaveEdge(pair.first, pair.second) && !canHaveEdge(pair.second, pair.first)) continue;
            enumerationPairs.push_back(pair);
            enumerationStates.push_back(forward ? kForward : kNoEdge);
        }
    }

    // The number of states is the product of each pair's states; an
    // enumeration far beyond a minute is refused before it starts rather
    // than left to run for ever.
    double states = 1;
    for (const auto& [a, b] : enumerationPairs) {
        const bool twoWay = isTwoWayWhitelisted(*this, {a, b});
        states *= twoWay ? 2 : 1 + (canHaveEdge(a, b) ? 1 : 0) + (canHaveEdge(b, a) ? 1 : 0);
    }
    if (states > kEnumerationLimit)
        fatalError(cat("Enumerating every network over the ", enumerationPairs.size(),
                       " free node pairs of this network would visit ", states, " networks, more than the ",
                       kEnumerationLimit, " that take about a minute!\nConstrain the network (whitelists, blacklists, "
                       "fewer nodes) or search it instead."));
}

void Network::setNextEnumeratedNetwork(bool& more) {
    more = false;
    std::vector<unsigned>& changed = enumerationChanged_;
    changed.clear();
    if (enumerationPairs.empty()) return;

    // Advance the odometer, the first pair turning fastest.
    for (size_t i = 0; i < enumerationPairs.size(); ++i) {
        const auto [a, b] = enumerationPairs[i];
        unsigned& state = enumerationStates[i];
        if (state == kBackward) {
            state = resetState(*this, enumerationPairs[i]);
            continue;
        }
        const unsigned old = state;
        ++state;
        if (old == kNoEdge && !canHaveEdge(a, b)) state = kBackward;
        if (state != kBackward || canHaveEdge(b, a)) {
            more = true;
            break;
        }
        state = resetState(*this, enumerationPairs[i]);
    }
    if (!more) return;

    // Bring the edges in line with the states, noting whose parents changed.
    for (size_t i = 0; i < enumerationPairs.size(); ++i) {
        const auto [a, b] = enumerationPairs[i];
        switch (enumerationStates[i]) {
        case kNoEdge:
            if (hasEdge(a, b)) {
                removeEdge(a, b);
                changed.push_back(b);
            } else if (hasEdge(b, a)) {
                removeEdge(b, a);
                changed.push_back(a);
            }
            break;
        case kForward:
            if (hasEdge(b, a)) {
                removeEdge(b, a);
                addEdge(a, b);
                changed.push_back(a);
                changed.push_back(b);
            } else if (!hasEdge(a, b)) {
                addEdge(a, b);
                changed.push_back(b);
            }
            break;
        default:
            if (hasEdge(a, b)) {
                removeEdge(a, b);
                addEdge(b, a);
                changed.push_back(a);
                changed.push_back(b);
            } else if (!hasEdge(b, a)) {
                addEdge(b, a);
                changed.push_back(a);
            }
            break;
        }
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
}

}  // namespace tarnwick

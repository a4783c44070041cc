/*
 * Turns one network into strength and direction shares per edge, gathered in a map by key so that
 * both directions of an edge meet in one entry. Class shares come from member counts or, weighted,
 * from loading the members one by one, and are divided by the class size at the end. An enumerated
 * network just adds its given weight.
 */
#include "analyses/edge_shares.hpp"

#include <map>

#include "network/edge_tests.hpp"
#include "network/equivalent_networks.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

// The map's iteration order gives the ascending key order that the job file reader insists on.
std::vector<EdgeShare> sharesOf(const std::map<std::string, EdgeShare>& byKey) {
    std::vector<EdgeShare> shares;
    shares.reserve(byKey.size());
    for (const auto& [key, share] : byKey) shares.push_back(share);
    return shares;
}

EdgeShare& entryFor(std::map<std::string, EdgeShare>& byKey, const std::string& key) {
    auto [entry, added] = byKey.try_emplace(key);
    if (added) entry->second.key = key;
    return entry->second;
}

}  // namespace

std::vector<EdgeShare> classEdgeShares(Network& network, const std::string& prefix, bool weighted) {
    std::map<std::string, EdgeShare> byKey;
    double members = 0;
    if (!weighted) {
        // Member counts are whole numbers, so the shares are exactly those
        // of counting the edges network by network.
        const EquivalentEdgeCounts counts = countEquivalentEdges(network, prefix);
        members = static_cast<double>(counts.members);
        for (const EdgeMembers& e : counts.edges) {
            const Node& parent = *network.getNode(e.from);
            const Node& child = *network.getNode(e.to);
            if (parent.isFactorLevel() || child.isFactorLevel()) continue;
            const std::string p = parent.getDisplayName(), c = child.getDisplayName();
            // With A first in the key, a class of 3 with A to B in 2 members and B to A in 1 gives
            // strength 3 / 3 and direction 2 / 3.
            EdgeShare& share = entryFor(byKey, edgeKey(p, c));
            share.strength += static_cast<double>(e.members);
            if (isForward(p, c)) share.direction += static_cast<double>(e.members);
        }
    } else {
        std::vector<std::string> structures;
        members = network.outputEquivalentNetworks(true, structures, prefix);
        for (const std::string& structure : structures) {
            network.removeAllEdges();
            network.loadFromStructureString(structure, prefix);
            // Must follow each load, since the significance read below belongs to this member's
            // edges.
            calculateEdgeTests(network);
            forEachShownEdge(network, [&](const std::string& key, bool forward, const Node& parent, const Node& child) {
                EdgeShare& share = entryFor(byKey, key);
                share.strength += edgeSignificance(network, parent.name, child.name);
                if (forward) share.direction += 1;
            });
        }
    }
    // Divides by the whole class, so a member without the edge counts as 0.
    for (auto& [key, share] : byKey) {
        share.strength /= members;
        share.direction /= members;
    }
    return sharesOf(byKey);
}

std::vector<EdgeShare> networkShares(const Network& network, double weight) {
    std::map<std::string, EdgeShare> byKey;
    forEachShownEdge(network, [&](const std::string& key, bool forward, const Node&, const Node&) {
        EdgeShare& share = entryFor(byKey, key);
        // Unlike in class shares, the strength covers one direction only: at weight 0.2 a backward
        // edge adds 0.2 to the direction and nothing to the strength.
        if (forward) share.strength += weight;
        else share.direction += weight;
    });
    return sharesOf(byKey);
}

}  // namespace tarnwick

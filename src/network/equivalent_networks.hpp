#pragma once
// The size of a network's equivalence class, and how often each edge occurs
// over it, for callers that need the numbers and not the networks: the walk
// over the class is the one that lists it (Network::outputEquivalentNetworks),
// but no structure string is built and the network's edges are left alone.
// Where the class falls apart into groups of edges that orient independently,
// each group is walked alone and the counts multiplied, so the time follows
// the largest group rather than the class. A class of more than 2^64 - 1
// members is a fatal error.
//
// `prefix` is put before the display names of the network's PDAG to find its
// nodes, as for the list form. The network must have no loop.

#include <cstdint>
#include <string>
#include <vector>

#include "network/equivalence_class_walk.hpp"

namespace tarnwick {

class Network;

// The number of networks in the class, the network itself included.
uint64_t countEquivalentNetworks(Network& network, const std::string& prefix);

struct EquivalentEdgeCounts {
    uint64_t members = 0;              // networks in the class, the network itself included
    std::vector<EdgeMembers> edges;    // every edge some member has, by child id, then parent id
};

// For every edge (factor level edges included), how many networks of the
// class have it; members divided by the class size is the edge's share.
//
// The structure strings of the class hold the same edges without those of
// factor level nodes, under display names. So, leaving out the edges with a
// factor level node at either end and taking each remaining edge under the
// display names of its ends, double(members) / double(class size) is, bit
// for bit, the share that counting the edge over the listed structure
// strings and dividing by their number gives, whenever the nodes that are
// not factor levels have distinct display names (as in every network the
// program builds). The network's edges are left as they are.
EquivalentEdgeCounts countEquivalentEdges(Network& network, const std::string& prefix);

}  // namespace tarnwick

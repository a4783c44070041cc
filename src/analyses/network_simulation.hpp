#pragma once
// Drawing individuals from a network whose nodes carry their distributions
// (fitted, default or read from a parameter file): node by node, parents
// first, each node appending one value per individual to its variable.

#include <memory>
#include <vector>

#include "frame/bit_vector.hpp"

namespace tarnwick {

class Network;
class Node;

// The order nodes are simulated in: repeated passes over the nodes in id
// order, each pass placing every node not yet placed whose parents are all
// placed (so a node may rely on one placed earlier in the same pass). A
// network in which a pass places nothing while nodes remain has a loop: fatal
// error "Loop detected in network while trying to simulate network data!".
std::vector<Node*> simulationOrder(const Network& network);

struct SimulationCounts {
    unsigned requested = 0;   // individuals asked for
    unsigned added = 0;       // further individuals drawn to replace incomplete ones
    unsigned complete = 0;    // individuals without a missing value at the end
};

// Appends `count` individuals to the variables of the network's nodes, each
// drawn in simulation order with the generator of the run. A value that
// cannot be simulated is stored as missing; while fewer than `count`
// individuals are complete, further individuals are drawn one at a time, at
// most 99,999 of them. Every node's variable must hold as many values as the
// others before the call. The network's list of excluded individuals is
// rebuilt and returned.
std::shared_ptr<const BitVector> simulateIndividuals(Network& network, unsigned count, bool snpIntegers,
                                               SimulationCounts* counts = nullptr);

}  // namespace tarnwick

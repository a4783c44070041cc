#pragma once
// Summary lines shared by the tasks that load or build a network.

#include "network/network.hpp"

namespace tarnwick {

// "Total number of nodes: ..." and "Total number of edges: ...".
void printNodeAndEdgeCounts(const NodeCounts& counts);

// Rebuilds the network's excluded-individuals list and prints "Total data at
// each node: " and "Missing data at each node: ".
void printDataAtEachNode(Network& network);

}  // namespace tarnwick

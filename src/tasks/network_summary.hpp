#pragma once
// Summary lines shared by the tasks that load or build a network.

#include "network/network.hpp"

namespace tarnwick {

class TaskContext;

// "Total number of nodes: ..." and "Total number of edges: ...".
void printNodeAndEdgeCounts(const NodeCounts& counts);

// Builds the network's excluded-individuals list, hands it to the context and
// prints "Total data at each node: " and "Missing data at each node: ".
void printDataAtEachNode(Network& network, TaskContext& context);

}  // namespace tarnwick

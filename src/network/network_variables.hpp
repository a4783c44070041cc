#pragma once
// The variables of a network's nodes, as the node data writers take them.

#include "data/node_data_writer.hpp"

namespace tarnwick {

class Network;

// Every node that has discrete or continuous data, in ascending node id,
// named by its display name.
VariablesToWrite variablesToWrite(const Network& network);

}  // namespace tarnwick

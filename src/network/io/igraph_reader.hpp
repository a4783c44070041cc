#pragma once
// igraph network files: "<prefix>-nodes.dat" with a four-word header and
// then id, name, type code and data input number per node, and
// "<prefix>-edges.dat" with a three-word header and then the parent's id,
// the child's id and a number per edge. Words are separated by any white
// space; ids are matched as text.

#include <string>

namespace tarnwick {

class Network;

// Adds the nodes of the node file and then the edges of the edge file.
// A repeated id, a repeated node and an edge naming an id the node file did
// not give end the program at once (status 1, no log file).
void readIgraphFiles(const std::string& prefix, Network& network);

}  // namespace tarnwick

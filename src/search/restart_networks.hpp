#pragma once
// Networks for the restarts of a search: the scratch network that holds
// them, and restart networks made by random edges or random jitter steps.

namespace tarnwick {

class Network;

// Stops the run unless the network has nodes and the store has data to
// search them on.
void requireSearchData(const Network& network);

// Gives the empty search network the nodes of `network`, its imaginary
// sample size, constraints and edge probabilities, and no edges, and builds
// its excluded individuals.
void makeSearchNetwork(Network& searchNetwork, Network& network);

// Gives `to` exactly the edges of `from` (node by node in id order).
void copyEdges(Network& to, const Network& from);

// Builds one restart network in the search network: a random number of
// random edges, or (jitter) the best network changed by a random number of
// jitter steps.
void makeRestartNetwork(Network& searchNetwork, const Network& bestNetwork, unsigned minimum, unsigned maximum,
                        bool jitter);

}  // namespace tarnwick

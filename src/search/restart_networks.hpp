#pragma once
// Networks for the restarts of a search: the scratch network that holds
// them, and restart networks made by random edges or random jitter steps.

namespace tarnwick {

class Network;
class TaskContext;

// Gives the empty search network the nodes of `network`, its excluded
// individuals (kept by the context), imaginary sample size, constraints and
// edge probabilities, and no edges.
void makeSearchNetwork(Network& searchNetwork, Network& network, TaskContext& context);

// Gives `to` exactly the edges of `from` (node by node in id order).
void copyEdges(Network& to, const Network& from);

// Builds one restart network in the search network: a random number of
// random edges, or (jitter) the best network changed by a random number of
// jitter steps.
void makeRestartNetwork(Network& searchNetwork, const Network& bestNetwork, unsigned minimum, unsigned maximum,
                        bool jitter);

}  // namespace tarnwick

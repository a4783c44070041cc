#pragma once
// What one network contributes to an average network (analyses/edge_totals.hpp).
//
// classEdgeShares: for a network found by a bootstrap search, every edge
// that some network of its equivalence class has, with the share of the
// class that joins its two nodes and the share in which it points from the
// key's first name to its second. Weighted, an edge counts in each network
// of the class with its chi-square significance in that network, so the
// strength is the mean significance over the class; the network is left
// holding the last member of the class. `prefix` maps the display names to
// the network's variable names. The network must have no loop.
//
// networkShares: for an enumerated network of the score method, every edge
// with the network's weight, on the strength for a forward edge and on the
// direction for a backward one.
//
// Shares come in key order; factor level edges are left out, as in
// structure strings.

#include <string>
#include <vector>

#include "analyses/edge_totals.hpp"

namespace tarnwick {

class Network;

std::vector<EdgeShare> classEdgeShares(Network& network, const std::string& prefix, bool weighted);

std::vector<EdgeShare> networkShares(const Network& network, double weight);

}  // namespace tarnwick

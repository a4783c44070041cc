#pragma once
// The analyses folder: work over many networks or data copies (bootstraps,
// averaging, simulation, imputation), on the worker threads of -threads.
//
// Analysis copies of a network: the networks the averaging, simulation and
// imputation analyses fit, search and fill, so that the network they start
// from keeps its data and structure.
//
// makeNetworkCopy(store, source, name, newData) builds the copy:
// - with new data, over variables of its own, added to the store as
//   "<name>-<variable name>" and empty;
// - without new data, over the source's own variables, whose values are
//   cleared (a node without data gets a variable of the kind its description
//   gives, in the place of the store's entry of its name).
// Its nodes display the source's node names, so every output of the copy
// reads like the source network. It has the source's parents, the source's
// fitted models (counts and regressions; default parameters instead when the
// source has nodes without data, which it then also gives their levels),
// levels, edge constraints (which put in the whitelisted edges) and edge
// probabilities, names mapped through the prefix. The source is fitted and
// scored first (its excluded individuals rebuilt when it has data), and the
// copy's excluded individuals are built. The caller registers the copy
// under `name` (tasks/network_copies.hpp does).
//
// Factors stay factors in a copy with new data: the copy's indicator
// variables carry the factor's names and form a factor group of the store.
//
// mirrorNetwork(copy, store) makes, in a store of its own (a worker's), a
// network like a copy, for work on other threads: the same data numbers,
// variable names, kinds, levels and factor groups, over variables of the
// mirror store, which start empty; the same nodes, display names, parents,
// constraints, edge probabilities and settings. Every node needs data.

#include <memory>
#include <string>

namespace tarnwick {

class AllNodeData;
class Network;

std::unique_ptr<Network> makeNetworkCopy(AllNodeData& store, Network& source, const std::string& name, bool newData);

std::unique_ptr<Network> mirrorNetwork(const Network& copy, AllNodeData& store);

// An empty network of the same kind, score type and score fix, over `store`.
std::unique_ptr<Network> makeEmptyNetworkLike(const Network& network, AllNodeData& store);

}  // namespace tarnwick

#pragma once
// The models folder: the model families (models/bnlearn, models/deal), each a
// network kind with its nodes and scores, and this factory that makes them.
//
// The one place that makes a network of a model family; everything above
// this layer makes its networks here and otherwise sees only Network (and,
// in a search, the kind's scoring: models/search_scoring.hpp).

#include <memory>
#include <string>

#include "nodes/score_context.hpp"

namespace tarnwick {

class AllNodeData;
class Network;

// An empty network of the kind over the store. A deal network has no score
// fix; the one given is ignored.
std::unique_ptr<Network> makeNetwork(NetworkKind kind, AllNodeData* store, ScoreType scoreType, ScoreFix scoreFix);

// A new bnlearn network holding the Markov blanket of the named node of the
// network. Built for inspection and output: no edge types are allowed, so
// it cannot be scored.
std::unique_ptr<Network> makeMarkovBlanketNetwork(Network& network, const std::string& nodeName);

}  // namespace tarnwick

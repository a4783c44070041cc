#pragma once
// Which edges a network may have and how likely each is a priori: the edge
// types allowed between data inputs, the white and black lists of nodes and
// edges, the nodes that take no parents or have no children, and the edge
// probabilities by node pair and by pair of data inputs. Node ids are the
// store's data numbers; a copy of a network over the same store takes the
// record whole.

#include <map>
#include <set>

#include "nodes/score_context.hpp"

namespace tarnwick {

struct EdgeConstraints {
    // Pairs (from input, to input) of data input numbers.
    std::set<NodePair> allowedEdgeTypes;
    std::set<unsigned> whitelistNodes;
    std::set<unsigned> blacklistNodes;
    std::set<NodePair> whitelistEdges;
    std::set<NodePair> blacklistEdges;
    std::set<unsigned> noParentNodes;
    std::set<unsigned> noChildNodes;
    std::map<NodePair, double> edgeProbabilities;
    std::map<NodePair, double> edgeTypeProbabilities;

    EdgePriors priors() const { return {&edgeProbabilities, &edgeTypeProbabilities}; }
};

}  // namespace tarnwick

#pragma once
// What a node's score reads of the network that holds it, handed to the node
// with every score: the network's kind and score settings, its edge priors,
// the search's scoring cache and whether zero-variance warnings are shown.
// A node is scored only from this record, never from the network itself.

#include <map>
#include <utility>

namespace tarnwick {

class NetworkDeal;
class Node;
struct ScoringCache;

using NodePair = std::pair<unsigned, unsigned>;

enum class NetworkKind { BNLearn, Deal };

// The prior probability of an edge: the one given for the two nodes, else
// the one given for their two data inputs, else 1 for a discrete parent of a
// continuous node and 0.5 for any other edge.
struct EdgePriors {
    const std::map<NodePair, double>* byNodes = nullptr;
    const std::map<NodePair, double>* byTypes = nullptr;

    double probability(const Node& from, const Node& to) const;
};

struct ScoreContext {
    NetworkKind kind = NetworkKind::BNLearn;
    unsigned scoreType = 0;
    int scoreFix = 0;
    EdgePriors edgePriors;
    // Present while a search of a bnlearn network runs.
    ScoringCache* scoringCache = nullptr;
    bool suppressZeroVarianceWarning = false;
    // The deal network whose joint priors a deal node's priors are built
    // from; null for every other kind.
    NetworkDeal* dealNetwork = nullptr;
};

}  // namespace tarnwick

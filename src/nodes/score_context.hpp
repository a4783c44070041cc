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

// What a node's score counts. The codes are those the program has always
// used for the score words (network/score_names.hpp turns words into them).
enum class ScoreType : unsigned { LogLike = 0, BIC = 1, AIC = 2, Bayes = 3, Cost = 4, BICprob = 5 };

// What a continuous node's score does with an individual whose term is not
// finite: keep it, skip it and scale the rest up to the full count, or skip it.
enum class ScoreFix : int { None = 0, Average = 1, Skip = 2 };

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
    ScoreType scoreType = ScoreType::LogLike;
    ScoreFix scoreFix = ScoreFix::None;
    EdgePriors edgePriors;
    // Present while a search of a bnlearn network runs.
    ScoringCache* scoringCache = nullptr;
    bool suppressZeroVarianceWarning = false;
    // The deal network whose joint priors a deal node's priors are built
    // from; null for every other kind.
    NetworkDeal* dealNetwork = nullptr;
};

}  // namespace tarnwick

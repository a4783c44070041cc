#pragma once
// The score gains of a list of candidate moves of a bnlearn search, computed
// on the threads of the -threads option.
//
// Each gain is what making the move, rescoring the one or two nodes whose
// parents it changes and undoing it would give: the score s with the stored
// scores of those nodes (the smaller id first) replaced by their new ones,
// less s. The candidates are scored through twins of their nodes (see
// models/bnlearn/scoring_twin.hpp), so the network is not touched and the
// gains do not depend on the number of threads or their scheduling. The
// zero-variance warnings the scoring meets are printed afterwards, in
// candidate order, as a one-by-one scoring prints them.

#include <vector>

#include "search/moves.hpp"

namespace tarnwick {

class NetworkBNLearn;

struct CandidateMove {
    unsigned from;
    unsigned to;
    MoveKind kind;
};

// gains[k] = the gain of candidates[k] against the score s. A gain that is
// not above 0 may come out as another number not above 0: an addition is
// scored under its node's stored score as a floor, and one that provably
// cannot exceed it may be answered by a bound (models/bnlearn/scoring_twin.hpp).
void computeCandidateGains(NetworkBNLearn& network, const std::vector<CandidateMove>& candidates, double s,
                           std::vector<double>& gains);

}  // namespace tarnwick

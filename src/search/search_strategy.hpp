#pragma once
// How a greedy search finds and makes its moves. A strategy owns the
// search's candidate table; the network it works on holds only the graph,
// its constraints and its scores.
//
// Each step the search asks the strategy to find its candidates, then to
// make the best one: the move of the largest key beyond the tie tolerance,
// ties broken by a random draw among the moves within the tolerance of it.

#include <memory>

#include "search/candidate_moves.hpp"

namespace tarnwick {

class Network;

class SearchStrategy {
public:
    virtual ~SearchStrategy() = default;
    // Once, after the search has taken the starting score.
    virtual void start() {}
    // Before each step.
    virtual void findCandidateMoves() {}
    // Makes the best move and updates the running score; false when no move
    // improves it.
    virtual bool makeBestMove(double& score) = 0;
    // The table of the current step's candidates.
    CandidateMoves& candidates() { return candidateMoves_; }

protected:
    CandidateMoves candidateMoves_;
};

// The strategy for the network: the incremental one for a bnlearn network
// (its score is a sum of node scores), full rescoring for any other.
std::unique_ptr<SearchStrategy> makeSearchStrategy(Network& network);

}  // namespace tarnwick

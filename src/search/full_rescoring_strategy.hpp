#pragma once
// The search strategy for scores that do not decompose by node (deal
// networks): every step keys each candidate move by the network's whole
// score after it, and makes the best move that beats the current score.

#include "search/search_strategy.hpp"

namespace tarnwick {

class FullRescoringStrategy : public SearchStrategy {
public:
    explicit FullRescoringStrategy(Network& network) : network_(network) {}
    void findCandidateMoves() override;
    bool makeBestMove(double& score) override;

private:
    Network& network_;
};

}  // namespace tarnwick

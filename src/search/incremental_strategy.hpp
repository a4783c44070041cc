#pragma once
// The search strategy for decomposable scores (bnlearn networks): the
// candidates are keyed by their gain, found by rescoring only the nodes a
// move changes (search/candidate_gains.hpp, on the threads of -threads),
// and after each move only the entries it made stale are dropped and the
// moves into and out of the changed nodes rescored.

#include <vector>

#include "search/candidate_gains.hpp"
#include "search/search_strategy.hpp"

namespace tarnwick {

class NetworkBNLearn;

class IncrementalStrategy : public SearchStrategy {
public:
    explicit IncrementalStrategy(NetworkBNLearn& network) : network_(network) {}
    void start() override;
    bool makeBestMove(double& score) override;

private:
    // Scores the candidates and enters those that gain against s.
    void insertGaining(const std::vector<CandidateMove>& candidates, double s);

    NetworkBNLearn& network_;
    std::vector<double> gains_;
};

}  // namespace tarnwick

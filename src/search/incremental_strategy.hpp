#pragma once
// The search strategy for decomposable scores (bnlearn networks): the
// candidates are keyed by their gain, found by rescoring only the nodes a
// move changes (search/candidate_gains.hpp, on the threads of -threads),
// and after each move only the entries it made stale are dropped and the
// moves into and out of the changed nodes rescored.
//
// Candidates are scored a batch at a time as they are listed, so a search
// over many nodes (millions of candidates in its first table) holds only one
// batch of candidates, gains and scoring scratch at once; the entries enter
// the table in the order the candidates are listed, as one whole list would
// enter them, so the batch size changes nothing but memory.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "network/edge_rules.hpp"
#include "search/candidate_gains.hpp"
#include "search/search_strategy.hpp"

namespace tarnwick {

class NetworkBNLearn;

class IncrementalStrategy : public SearchStrategy {
public:
    // About 17 MB of candidates, gains and scratch; above the moves into one
    // node of a 500,000-SNP search, so that a rescoring is one batch.
    static constexpr size_t kBatch = size_t{1} << 19;

    explicit IncrementalStrategy(NetworkBNLearn& network, size_t batch = kBatch)
        : network_(network), batch_(batch == 0 ? 1 : batch) {}
    void start() override;
    bool makeBestMove(double& score) override;

private:
    // Lists a candidate, or several in order; scores the batch whenever it is full.
    void offer(const CandidateMove& move, double s);
    void offer(std::span<const CandidateMove> moves, double s);
    // What the listing of moves offers them to, against the score s.
    struct Offer {
        IncrementalStrategy& strategy;
        double s;
        void operator()(const CandidateMove& move) const { strategy.offer(move, s); }
        void operator()(std::span<const CandidateMove> moves) const { strategy.offer(moves, s); }
    };
    // Scores the listed candidates, enters those that gain against s and
    // empties the list.
    void insertGaining(double s);

    NetworkBNLearn& network_;
    size_t batch_;
    // The network's edge rules, built once (at the start, or at the first
    // move of a table filled otherwise): its nodes and constraints stay the
    // same for the whole search.
    std::optional<EdgeRules> rules_;
    std::vector<CandidateMove> candidates_;
    std::vector<double> gains_;
};

}  // namespace tarnwick

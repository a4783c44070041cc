#pragma once
// Regression fits of several candidate parent sets of one continuous node,
// side by side, over a search's cache (nodes/scoring_cache.hpp).
//
// A search asks about a node's parents with one more, one parent after
// another. The fit of one such set adds every individual to the sums of its
// configuration, each addition waiting on the one before. Here the
// candidates that add one parent each to the same parents are fitted
// together: the individuals are gathered once by the configuration of the
// parents they share, and within each of those configurations one pass
// takes the sums of several candidates and a second their residual sums of
// squares, each candidate with accumulators of its own, so that the
// additions of different candidates overlap. Each sum takes exactly the
// terms, in exactly the order, of the fit of that candidate on its own
// (CtsNode::fitFromCache), so every number is the same to the last bit.
//
// Covered: a candidate that adds a discrete parent of at most 4 levels, or
// a continuous one to parents with discrete parents among them, with at
// most kMostConfigurations configurations and kMostCovariates continuous
// parents in all, every parent held by the cache. The others are left to
// the fit of one set. Candidates that add a discrete parent are fitted over
// a table of the shared parents kept for the whole rescoring
// (level_candidate_fits.hpp).

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace tarnwick {

class Node;
struct ScoringCache;

struct CandidateFit {
    static constexpr uint32_t kMostConfigurations = 256;
    static constexpr size_t kMostCovariates = 3;

    // In: the parent added to the shared parents, and the whole parent set.
    const Node* added = nullptr;
    const std::map<unsigned, Node*>* parents = nullptr;
    // Out: whether it was fitted; its configurations and continuous
    // parents; per configuration 1 .. configurations (index 0 unused) the
    // individuals, the residual variance and the residual sum of squares.
    bool fitted = false;
    // Set by the score of a fitted candidate (models/bnlearn): a
    // configuration's variance was 0.
    bool zeroVariance = false;
    uint32_t configurations = 0;
    size_t covariates = 0;
    std::vector<uint32_t> counts;
    std::vector<double> variances, residualSums;
};

// Fits every candidate of node `nodeId` over the shared parents `base` that
// the cache covers, as fitting it alone from the cache would (the
// individuals the cache holds are those the node includes).
void fitSideBySide(const ScoringCache& cache, unsigned nodeId, const std::map<unsigned, Node*>& base,
                   std::vector<CandidateFit>& candidates);

}  // namespace tarnwick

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
//
// A search keeps only the candidates that would raise the score, and most
// of those a genome-scale search asks about (a SNP added to a trait) fall
// far short. Given a floor (the node's stored score), a candidate adding a
// discrete parent whose score provably cannot exceed it skips the exact
// passes: it comes back `pruned`, with a bound that is at least its exact
// score and at most the floor, and nothing else of it is to be read.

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
    // Or not fitted but pruned: `bound` >= the score it would have, and
    // bound <= the floor asked for; its counts are set and its residual
    // sums hold the lower bounds the bound was worked out from.
    bool pruned = false;
    double bound = 0;
    // Set by the score of a fitted candidate (models/bnlearn): a
    // configuration's variance was 0.
    bool zeroVariance = false;
    uint32_t configurations = 0;
    size_t covariates = 0;
    std::vector<uint32_t> counts;
    std::vector<double> variances, residualSums;
};

// The floor candidates are pruned under, and the score that bounds them.
class CandidateFloor {
public:
    explicit CandidateFloor(double floor) : floor(floor) {}
    virtual ~CandidateFloor() = default;
    // A finite floor; a candidate whose bound is at most it is pruned.
    double floor;
    // At least the score of `fit` given residual sums of squares of at
    // least fit.residualSums in each configuration (fit.variances worked
    // out from those as a fit works them out, every one a positive normal
    // number), or a value that is not finite when there is no such bound.
    virtual double boundOf(const CandidateFit& fit) const = 0;

    // Checking aids: pruning is turned off while `enabled` is false; in
    // ScoringCache::verify mode every pruned candidate is also fitted on
    // its own, and `verified` counts those, `violations` those whose score
    // came out above their bound (guarded by ScoringCache::verifyMutex).
    static inline bool enabled = true;
    // Candidates a shared table of the side-by-side fits is asked about
    // under a floor before its first pass is set up (its float rows cost
    // about the exact sums of a few dozen candidates; until then the bound
    // under the betas found decides alone). Tests set 0 to try the first
    // pass on every candidate.
    static inline size_t firstPassAfter = 64;
    static inline unsigned verified = 0, violations = 0;
};

// Fits every candidate of node `nodeId` over the shared parents `base` that
// the cache covers, as fitting it alone from the cache would (the
// individuals the cache holds are those the node includes); with a floor,
// the candidates it prunes come back pruned instead.
void fitSideBySide(const ScoringCache& cache, unsigned nodeId, const std::map<unsigned, Node*>& base,
                   std::vector<CandidateFit>& candidates, const CandidateFloor* floor = nullptr);

}  // namespace tarnwick

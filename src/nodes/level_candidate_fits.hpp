#pragma once
// Side-by-side fits of the candidates that add a discrete parent of at most
// 4 levels (a SNP, most often) to a continuous node's shared parents (see
// candidate_fits.hpp for the contract).
//
// A search asks about one node's parents with each other variable added in
// turn, so the shared parents stay the same for thousands of questions.
// What depends on them alone is worked out once and kept (one table a
// thread, for the last shared parent set asked about): the individuals in
// the order of the shared configuration, and for each of them the terms of
// the sums (y, x_j, x_j y, x_j x_l), products taken once. Each candidate
// then needs only the level of its added parent at every position: its
// configuration (shared configuration, level) sums those rows, position
// after position, each level in its own accumulators, and its residual sum
// of squares is taken in the same order. Every sum takes exactly the terms,
// in exactly the order, of fitting that candidate's set on its own
// (CtsNode::fitFromCache), so every number is the same to the last bit.

#include <cstddef>
#include <map>
#include <vector>

#include "nodes/candidate_fits.hpp"

namespace tarnwick {

class Node;
struct ScoringCache;

// Fits candidates[j] for each j of `which`: each adds a discrete parent of
// at most 4 levels, held by the cache, to `base`, whose discrete parents
// (all held by the cache) have at most CandidateFit::kMostConfigurations
// configurations with the added one, and whose at most kMostCovariates
// continuous parents are all held by the cache. Sets what fitSideBySide
// sets, pruning under `floor` when given.
void fitAddedLevels(const ScoringCache& cache, unsigned nodeId, const std::map<unsigned, Node*>& base,
                    std::vector<CandidateFit>& candidates, const std::vector<size_t>& which,
                    const CandidateFloor* floor = nullptr);

}  // namespace tarnwick

#pragma once
// Builds the scoring cache (nodes/scoring_cache.hpp) of a network for a
// search: the included individuals' codes and values of every node, and the
// centred cross-products of the continuous variables.

#include <memory>

#include "nodes/scoring_cache.hpp"

namespace tarnwick {

class Network;

std::unique_ptr<ScoringCache> buildScoringCache(const Network& network);

}  // namespace tarnwick

#pragma once
// What the side-by-side fits (candidate_fits.hpp, level_candidate_fits.hpp)
// read of a search's cache: the individuals grouped by the configuration of
// a node's shared discrete parents (their levels: cached_levels.hpp).

#include <cstdint>
#include <map>
#include <vector>

namespace tarnwick {

class Node;
struct ScoringCache;

// The individuals by the configuration of the discrete parents in `base`
// (numbered as the fit of one set numbers them, 1 .. slots; 0 = left out),
// in individual order within each: the positions of configuration s are
// offsets[s] .. offsets[s + 1], and at[p] is the individual at position p.
// With one configuration, every individual in order and `at` empty.
void orderByConfiguration(const ScoringCache& cache, const std::map<unsigned, Node*>& base, uint64_t slots,
                          std::vector<uint32_t>& offsets, std::vector<uint32_t>& at);

}  // namespace tarnwick

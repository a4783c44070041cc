#pragma once
// Counting the configurations of a node's discrete parents (the product of
// their numbers of levels) without wrapping: a product that would pass the
// limit of the index that numbers the configurations is reported as too
// many, so that the node is scored as not finite instead of being fitted
// on wrapped indexes or on tables no machine can hold.

#include <cstdint>
#include <limits>
#include <map>

namespace tarnwick {

// The most configurations a 32-bit configuration index numbers (1 .. n):
// the per-individual configuration columns and the keys of fitted
// parameters are 32-bit.
inline constexpr uint64_t kMaxIndexedConfigurations = std::numeric_limits<uint32_t>::max();

// Counts keyed by configuration (or parent-configuration) index. The keys
// are 64-bit: a node counted over more configurations than a 32-bit number
// holds keeps every configuration apart.
using CountsByConfiguration = std::map<uint64_t, unsigned>;

// count *= levels when the product stays within `limit`; otherwise false,
// with count unchanged.
constexpr bool multiplyConfigurations(uint64_t& count, uint64_t levels, uint64_t limit) {
    if (levels != 0 && count > limit / levels) return false;
    count *= levels;
    return true;
}

}  // namespace tarnwick

#pragma once
// Node scores kept across the searches of one data set.
//
// A node's score depends only on its parents, the data, the individuals left
// out, the score type and the edge priors. Searches repeated over the same
// data (the restarts of one search, fits repeated on one training sample)
// meet the same (node, parent set) questions again; a network given a
// KnownScores answers them from it and adds the scores its searches worked
// out when each search ends (see TwinScorer). The owner empties it whenever
// any of those inputs change.

#include <cstddef>

#include "models/bnlearn/parent_set_scores.hpp"

namespace tarnwick {

struct KnownScores {
    using Entry = ParentSetScores::Entry;
    ParentSetScores entries;
    // Searches add no more once it holds this many (some tens of MB), so a
    // genome-scale search repeated on one data set keeps what it found
    // first and no more.
    static constexpr size_t kMostEntries = size_t{1} << 18;
};

}  // namespace tarnwick

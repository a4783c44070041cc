#pragma once
// Per-search copies of what node scores read, laid out for tight loops.
//
// During a search the individuals a network leaves out and the data do not
// change, while every candidate move rescores one or two nodes. The cache
// holds, for the individuals that are included, each discrete variable's
// codes in one byte and each continuous variable's values contiguously (the
// data themselves when nobody is left out), and the centred cross-products
// of all continuous variables, from which a continuous node with only
// continuous parents is fitted without a pass over the individuals.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "frame/bit_vector.hpp"

namespace tarnwick {

class Network;

struct ScoringCache {
    const BitVector* excluded = nullptr;
    size_t individuals = 0;   // rows of the columns: included individuals, or runs of them (weights)

    // For a network of discrete variables only, consecutive included
    // individuals with the same codes in every cached column share one row,
    // which counts as many times as its weight says (a bootstrap sample holds
    // each drawn individual's copies next to each other). Counts are whole
    // numbers, so they come out exactly as counting row by row. Empty: every
    // row weighs 1.
    std::vector<uint32_t> weights;

    // By node id; null when the node is not cached (wide codes, no data).
    std::vector<const uint8_t*> codes;
    std::vector<const double*> values;

    // Cross-products of the continuous variables: row/column of a node id
    // (-1 when absent), the means and the centred sums of products.
    std::vector<int> crossIndex;
    std::vector<double> means;
    std::vector<double> centred;   // crossSize x crossSize
    size_t crossSize = 0;

    // Set when a node's model was last fitted from the cache, so it can be
    // cleared when the search ends.
    std::vector<char> fittedFromCache;

    double centredProduct(unsigned a, unsigned b) const {
        return centred[static_cast<size_t>(crossIndex[a]) * crossSize + static_cast<size_t>(crossIndex[b])];
    }
    double mean(unsigned a) const { return means[static_cast<size_t>(crossIndex[a])]; }
    bool hasCross(unsigned id) const { return id < crossIndex.size() && crossIndex[id] >= 0; }

    // Checking aid: when set, every score taken from the cache is compared
    // with the score of the full pass, and the largest relative difference kept.
    static bool verify;
    static double largestRelativeDifference;
    static std::mutex verifyMutex;   // guards the two while nodes are scored on several threads

private:
    friend std::unique_ptr<ScoringCache> buildScoringCache(const Network& network);
    std::vector<std::vector<uint8_t>> ownedCodes;
    std::vector<std::vector<double>> ownedValues;
};

std::unique_ptr<ScoringCache> buildScoringCache(const Network& network);

}  // namespace tarnwick

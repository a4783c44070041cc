#pragma once
// Per-search copies of what node scores read, laid out for tight loops
// (built for a network by models/bnlearn/scoring_cache_builder.hpp).
//
// During a search the individuals a network leaves out and the data do not
// change, while every candidate move rescores one or two nodes. The cache
// holds, for the individuals that are included, each discrete variable's
// codes in one byte and each continuous variable's values contiguously (the
// data themselves when nobody is left out), and the centred cross-products
// of all continuous variables, from which a continuous node with only
// continuous parents is fitted without a pass over the individuals.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "frame/bit_vector.hpp"

namespace tarnwick {

struct ScoringCache {
    // The list of excluded individuals the columns hold the rest of, and its
    // generation: a node reads the cache only when it has the same list.
    const BitVector* excluded = nullptr;
    uint32_t excludedGeneration = 0;
    bool isFor(const BitVector* list, uint32_t generation) const {
        return list == excluded && generation == excludedGeneration;
    }
    // Different for every cache built, so what a node keeps from one
    // search's columns is never taken for another's.
    uint64_t generation = 0;
    size_t individuals = 0;   // rows of the columns: included individuals, or runs of them (weights)

    // For a network of discrete variables only, consecutive included
    // individuals with the same codes in every cached column share one row,
    // which counts as many times as its weight says (a bootstrap sample holds
    // each drawn individual's copies next to each other). Counts are whole
    // numbers, so they come out exactly as counting row by row. Empty: every
    // row weighs 1. One byte a row, which the counting passes read with the
    // codes; a longer run takes several rows.
    using Weight = uint8_t;
    std::vector<Weight> weights;

    // By node id; null when the node is not cached (wide codes, no data).
    std::vector<const uint8_t*> codes;
    std::vector<const double*> values;

    // Discrete variables held packed (SNPs), by node id: the 2-bit fields of
    // the included individuals, 32 to a word, and the level code of each
    // field; words is null when the node is not cached this way. The words
    // are the data's own when nobody is left out.
    struct PackedColumn {
        const uint64_t* words = nullptr;
        std::array<uint8_t, 4> fieldCodes{};
    };
    std::vector<PackedColumn> packed;
    bool isPacked(unsigned id) const { return id < packed.size() && packed[id].words; }
    // How many of the individuals hold each 2-bit field of packed column
    // `id`: worked out on the first call for the column (on any thread; all
    // work out the same) and kept while the cache lives.
    std::array<uint32_t, 4> fieldTotals(unsigned id) const;
    // For the byte columns of discrete variables with at most kMaskLevels
    // levels, by node id: for each level 1 .. r a mask of the individuals at
    // that level, one bit per individual at the even bit of its 2-bit field
    // position, so that it lines up with packed columns (empty otherwise,
    // and for every node when the network has no packed column).
    static constexpr unsigned kMaskLevels = 16;
    std::vector<std::vector<uint64_t>> levelMasks;
    size_t words() const { return (individuals + 31) / 32; }
    // The byte column of a discrete variable: the cached one, or a packed
    // column decoded into `scratch`; null when the variable is not cached.
    const uint8_t* byteColumn(unsigned id, std::vector<uint8_t>& scratch) const;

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
    static inline bool verify = false;
    static inline double largestRelativeDifference = 0;
    // And the discrete counts: how many were compared, how many differed,
    // and how many of them came from a pass that counted another candidate.
    static inline unsigned countsVerified = 0, countMismatches = 0, countsShared = 0;
    // And the continuous candidates fitted side by side: how many were
    // compared with the fit of one set, and how many differed in any bit.
    static inline unsigned sideBySideVerified = 0, sideBySideMismatches = 0;
    static inline std::mutex verifyMutex;   // guards the counters while nodes are scored on several threads

    // The storage behind the columns, where they are copies: byte codes,
    // packed fields of the included individuals (while some are left out),
    // and values.
    std::vector<std::vector<uint8_t>> ownedCodes;
    std::vector<std::vector<uint64_t>> ownedPacked;
    std::vector<std::vector<double>> ownedValues;

private:
    // The field totals by column, fields 0 .. 2 in 21 bits each below a bit
    // that says they are known (0: not yet); made on the first call.
    mutable std::once_flag totalsMade_;
    mutable std::unique_ptr<std::atomic<uint64_t>[]> totals_;
};

// The even bits of the 2-bit fields of a packed word whose field equals f.
inline uint64_t packedFieldsEqual(uint64_t word, unsigned f) {
    constexpr uint64_t kEvenBits = 0x5555555555555555ull;
    const uint64_t x = word ^ (kEvenBits * f);   // 00 where the field is f
    return ~(x | (x >> 1)) & kEvenBits;
}

}  // namespace tarnwick

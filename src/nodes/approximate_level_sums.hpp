#pragma once
// Approximate sums of the individuals of each level of a candidate's added
// parent, shared configuration by shared configuration, taken in any order
// and in floats: the cheap first pass of the side-by-side fits under a
// floor (level_candidate_fits.cpp). Its sums only ever feed a lower bound of
// a residual sum of squares (residual_bounds.hpp), never a score.
//
// Contract: boundInputs gives, for each configuration and level, the
// matrix of its sums, reaches R and an epsilon such that
//   |gram[j][l] - G[j][l]| <= epsilon sqrt(R_j R_l)
// for the real-number sums G of the exact products of the doubles held
// (residual_bounds.hpp). Rows are only built when every value held is 0 or
// of magnitude in [2^-40, 2^40], where that holds (see build).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

class ApproximateLevelRows {
public:
    // The rows of positions 0 .. n - 1 (the individual at[p], or p when `at`
    // is empty) for the response y and the k covariates x, and the totals of
    // the shared configurations 1 .. slots (positions offsets[b] ..
    // offsets[b + 1]); false, and no rows, when a value lies out of range
    // (or is not finite).
    bool build(size_t n, const double* y, const std::vector<const double*>& x, const std::vector<uint32_t>& at,
               const std::vector<uint32_t>& offsets, uint64_t slots);
    bool built() const { return !rows_.empty(); }
    // Whether the bounds from these sums can be tight enough to prune: each
    // column's sum of squares is at most 100 times its sum of squares about
    // its mean (the sums' error is relative to the former, the fits' residuals
    // to the latter). Only speed depends on it, never a result.
    static bool worthBuilding(size_t n, const double* y, const std::vector<const double*>& x,
                              const std::vector<uint32_t>& at);
    void clear();

    // Doubles a candidate gets per shared configuration for its `levels`
    // levels (1 .. 4), level by level, each level's terms in the order y,
    // x_j, x_j y, x_j x_l (l >= j), y y.
    static size_t sumsLength(size_t k, unsigned levels);
    // The sums of m candidates of `levels` levels, their level codes at each
    // position in level[0 .. m) (0 matching none) and their counts (counts[c]
    // per configuration 0 .. slots, per level 1 .. 4, as the table's
    // positions hold them), over the configurations the rows were built
    // for: per candidate, per configuration 0 .. slots, sumsLength doubles
    // (written only for configurations with positions).
    void sums(const uint32_t* offsets, uint64_t slots, unsigned levels, const uint8_t* const* level,
              const uint32_t* const* counts, size_t m, double* out) const;
    // Level `level` of configuration b of a candidate of `levels` levels,
    // from its sums of that configuration, as lowerResidualSumOf takes it:
    // the matrix ((k + 2) x (k + 2), over (1, x, y), with the level's count
    // n exactly) and the reach of each column, for the epsilon returned.
    double boundInputs(const double* sums, uint64_t b, unsigned levels, unsigned level, double n, double* gram,
                       double* reach) const;

    // The relative error (see the contract) of a sum taken directly, for a
    // configuration of `positions` positions.
    static double errorOf(size_t positions);

private:
    void deriveThirdLevels(const uint32_t* offsets, uint64_t slots, const uint8_t* const* level,
                           const uint32_t* const* counts, size_t m, double* out) const;

    size_t k_ = 0;
    std::vector<float> rows_;
    std::vector<uint8_t> none_;   // codes of a candidate that matches no level
    // Per configuration: the totals of the terms, the errors of a sum taken
    // directly and of a total, and the reaches of the totals.
    std::vector<double> totals_, errors_, totalErrors_, totalReach_;
};

}  // namespace tarnwick

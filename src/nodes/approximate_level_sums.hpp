#pragma once
// Approximate sums of the individuals of each level of a candidate's added
// parent, shared configuration by shared configuration, taken in any order
// and in floats: the cheap first pass of the side-by-side fits under a
// floor (level_candidate_fits.cpp). Its sums only ever feed a lower bound of
// a residual sum of squares (residual_bounds.hpp), never a score.
//
// Contract: for a configuration of `positions` positions and each level,
// every sum s of one term (y, x_j, x_j y, x_j x_l for l >= j, or y y) over
// the positions of that level satisfies
//   |s - S| <= errorOf(positions) * (the real sum of |exact term|),
// S being the real-number sum of the exact products of the doubles held.
// Rows are only built when every value held is 0 or of magnitude in
// [2^-40, 2^40], where that holds (see build).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

class ApproximateLevelRows {
public:
    // The rows of positions 0 .. n - 1 (the individual at[p], or p when `at`
    // is empty) for the response y and the k covariates x; false, and no
    // rows, when a value lies out of range (or is not finite).
    bool build(size_t n, const double* y, const std::vector<const double*>& x, const std::vector<uint32_t>& at);
    bool built() const { return !rows_.empty(); }
    void clear() { rows_.clear(); }

    // Doubles a candidate gets per shared configuration for its `levels`
    // levels (1 .. 4), level by level, each level's terms in the order y,
    // x_j, x_j y, x_j x_l (l >= j), y y.
    static size_t sumsLength(size_t k, unsigned levels);
    // The sums of m candidates of `levels` levels, their level codes at each
    // position in level[0 .. m) (0 matching none), over shared
    // configurations 1 .. slots (positions offsets[b] .. offsets[b + 1]):
    // per candidate, per configuration 0 .. slots, sumsLength doubles
    // (written only for configurations with positions).
    void sums(const uint32_t* offsets, uint64_t slots, unsigned levels, const uint8_t* const* level, size_t m,
              double* out) const;

    // The bound of the sums' relative error (see the contract) for a
    // configuration of `positions` positions.
    static double errorOf(size_t positions);
    // Level `level` (1 .. 4) of one configuration's sums as the matrix
    // lowerResidualSumOf takes, ((k + 2) x (k + 2), over (1, x, y), with its
    // count n exactly), and the reach of each of its columns for `epsilon`
    // = errorOf(the configuration's positions).
    static void gramOf(const double* sums, size_t k, unsigned level, double n, double epsilon, double* gram,
                       double* reach);

private:
    size_t k_ = 0;
    std::vector<float> rows_;
};

}  // namespace tarnwick

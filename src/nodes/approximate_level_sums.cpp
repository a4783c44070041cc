// Approximate level sums in floats (see approximate_level_sums.hpp).
//
// A row holds a position's terms as floats, T = terms + 1 of them (the
// terms of the exact pass, then y y), repeated across the lanes of its
// vectors: lane i of vector v holds term (8 v + i) mod T. A candidate's
// accumulators hold its levels one after another in the same lanes, slot
// s = (level - 1) T + term, so that a position adds its row to them through
// one weight vector of its level code: 1 in the slots of that level, 0
// elsewhere (all 0 for code 0, which matches none). With fused multiply-adds
// a weight of 0 leaves an accumulator exactly as it was, a weight of 1 adds
// the term with one rounding; without them the product is exact (the term
// or a zero) and the addition rounds once, the same.
//
// The error. Let t be the exact product of a position's doubles for one
// term (y alone is a product with 1). The row holds fl_f(fl_d(t)): at most
// one rounding to double (u_d = 2^-53; none for y and x_j) and one to float
// (u_f = 2^-24). Each value held is 0 or of magnitude in [2^-40, 2^40], so
// each product is 0 exactly (a factor is 0) or of magnitude in [2^-80, 2^80]:
// normal in both types, so each of those roundings is relative, and no sum
// of fewer than 2^40 such terms comes near a float's range. A level's float
// accumulator starts at +0.0 for each block of at most B positions and
// rounds once for each term added to it, so each term added within a block
// meets at most B float roundings of sums; the block's sums are converted to
// double exactly and added to double totals that start at +0.0, at most nb
// = ceil(positions / B) roundings for each term. So the sum is
// sum t_i (1 + theta_i), each theta_i a product of at most B + 1 factors
// (1 + d), |d| <= u_f, and at most nb + 1 factors (1 + d), |d| <= u_d:
// |theta_i| <= (1 + g_f(B + 1)) (1 + g_d(nb + 1)) - 1 = g_f + g_d + g_f g_d
// with g(m) = m u / (1 - m u) (Higham, lemma 3.1), and the sum is within
// max |theta_i| sum |t_i| of the exact one. errorOf takes g_f and g_d from
// sumsError (each rounded up) and the sum and product above with a factor
// 1 + 2^-50, more than the three roundings of working them out.

#include "nodes/approximate_level_sums.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nodes/residual_bounds.hpp"
#include "nodes/wide_vectors.hpp"

namespace tarnwick {

namespace {

using Floats = float __attribute__((vector_size(32)));
using HalfFloats = float __attribute__((vector_size(16)));
using Doubles = double __attribute__((vector_size(32)));
// Eight floats read from anywhere (rows are not aligned to 32 bytes).
using LooseFloats = float __attribute__((vector_size(32), aligned(4), may_alias));

// Positions a float accumulator takes before it is added to the doubles.
constexpr size_t kBlock = 64;
constexpr size_t kMostCovariates = 3;

constexpr size_t termsOf(size_t k) { return 2 + 2 * k + k * (k + 1) / 2; }   // with y y
constexpr size_t vectorsOf(size_t k, unsigned levels) { return (levels * termsOf(k) + 7) / 8; }

// Per level code 0 .. 4, per vector, the weights for K covariates; a
// code's weights take a power of two of vectors, so that one shift of the
// code finds them.
constexpr size_t powerOfTwoAtLeast(size_t v) { return v <= 1 ? 1 : 2 * powerOfTwoAtLeast((v + 1) / 2); }
template <int K>
struct Weights {
    static constexpr size_t kVectors = powerOfTwoAtLeast(vectorsOf(K, 4));
    alignas(32) float of[5][kVectors][8];
    Weights() {
        for (unsigned code = 0; code <= 4; ++code)
            for (size_t v = 0; v < kVectors; ++v)
                for (size_t lane = 0; lane < 8; ++lane) {
                    const size_t slot = 8 * v + lane;
                    of[code][v][lane] = code != 0 && slot / termsOf(K) == code - 1 ? 1.0f : 0.0f;
                }
    }
};
template <int K>
const Weights<K> kWeights;

bool inRange(double v) {
    const double a = std::fabs(v);
    return v == 0 || (a >= 0x1p-40 && a <= 0x1p40);
}

// The sums of M candidates, V vectors of accumulators each, with K
// covariates (rows of vectorsOf(K, 4) vectors).
template <int K, int V, int M>
[[gnu::always_inline]] inline void levelSumsPass(const float* rows, const uint32_t* offsets, uint64_t slots,
                                                 const uint8_t* const* level, double* out) {
    constexpr size_t stride = vectorsOf(K, 4) * 8;   // (a row holds the terms of 4 levels)
    const size_t perCandidate = (slots + 1) * V * 8;
    const auto& weights = kWeights<K>.of;
    for (uint64_t b = 1; b <= slots; ++b) {
        const size_t from = offsets[b], to = offsets[b + 1];
        if (from == to) continue;
        Doubles total[M][V][2] = {};
        for (size_t start = from; start < to; start += kBlock) {
            const size_t end = std::min(to, start + kBlock);
            Floats acc[M][V] = {};
            for (size_t p = start; p < end; ++p) {
                const LooseFloats* at = reinterpret_cast<const LooseFloats*>(rows + p * stride);
                Floats row[V];
                for (int v = 0; v < V; ++v) row[v] = at[v];
                for (int m = 0; m < M; ++m) {
                    const auto& w = weights[level[m][p]];
                    for (int v = 0; v < V; ++v) acc[m][v] += *reinterpret_cast<const Floats*>(w[v]) * row[v];
                }
            }
            for (int m = 0; m < M; ++m)
                for (int v = 0; v < V; ++v) {
                    const HalfFloats low = __builtin_shufflevector(acc[m][v], acc[m][v], 0, 1, 2, 3);
                    const HalfFloats high = __builtin_shufflevector(acc[m][v], acc[m][v], 4, 5, 6, 7);
                    total[m][v][0] += __builtin_convertvector(low, Doubles);
                    total[m][v][1] += __builtin_convertvector(high, Doubles);
                }
        }
        for (int m = 0; m < M; ++m) std::memcpy(out + m * perCandidate + b * V * 8, total[m], sizeof total[m]);
    }
}

using Kernel = void (*)(const float*, const uint32_t*, uint64_t, const uint8_t* const*, double*);

#if defined(__x86_64__) || defined(__i386__)
#define TARNWICK_WIDE_VECTORS 1
// (Contracted into fused multiply-adds: see the note at the top.)
bool hasFusedWideVectors() {
    static const bool has = hasWideVectors() && __builtin_cpu_supports("fma");
    return has;
}
template <int K, int V, int M>
[[gnu::target("avx2,fma"), gnu::optimize("fp-contract=fast")]] void wideLevelSums(
    const float* rows, const uint32_t* offsets, uint64_t slots, const uint8_t* const* level, double* out) {
    levelSumsPass<K, V, M>(rows, offsets, slots, level, out);
}
#endif
template <int K, int V, int M>
void baseLevelSums(const float* rows, const uint32_t* offsets, uint64_t slots, const uint8_t* const* level,
                   double* out) {
    levelSumsPass<K, V, M>(rows, offsets, slots, level, out);
}

// Candidates side by side: about twelve vectors of accumulators.
template <int V>
constexpr int kSideBySide = std::max(1, 12 / V);

template <int K, int V, int Most>
Kernel kernelFor(int m) {
    if constexpr (Most > 1)
        if (m < Most) return kernelFor<K, V, Most - 1>(m);
#ifdef TARNWICK_WIDE_VECTORS
    if (hasFusedWideVectors()) return wideLevelSums<K, V, Most>;
#endif
    return baseLevelSums<K, V, Most>;
}

template <int K, int V>
void runAll(const float* rows, const uint32_t* offsets, uint64_t slots, const uint8_t* const* level, size_t m,
            double* out) {
    const size_t perCandidate = (slots + 1) * V * 8;
    for (size_t j = 0; j < m;) {
        const int taken = static_cast<int>(std::min<size_t>(m - j, kSideBySide<V>));
        kernelFor<K, V, kSideBySide<V>>(taken)(rows, offsets, slots, level + j, out + j * perCandidate);
        j += static_cast<size_t>(taken);
    }
}

template <int K>
void runWithLevels(unsigned levels, const float* rows, const uint32_t* offsets, uint64_t slots,
                   const uint8_t* const* level, size_t m, double* out) {
    const size_t vectors = vectorsOf(K, levels);
    if (vectors == vectorsOf(K, 2)) return runAll<K, vectorsOf(K, 2)>(rows, offsets, slots, level, m, out);
    if (vectors == vectorsOf(K, 3)) return runAll<K, vectorsOf(K, 3)>(rows, offsets, slots, level, m, out);
    return runAll<K, vectorsOf(K, 4)>(rows, offsets, slots, level, m, out);
}

}  // namespace

bool ApproximateLevelRows::build(size_t n, const double* y, const std::vector<const double*>& x,
                                 const std::vector<uint32_t>& at) {
    rows_.clear();
    k_ = x.size();
    const size_t k = k_;
    if (k > kMostCovariates) return false;
    for (size_t p = 0; p < n; ++p) {
        const size_t i = at.empty() ? p : at[p];
        if (!inRange(y[i])) return false;
        for (size_t j = 0; j < k; ++j)
            if (!inRange(x[j][i])) return false;
    }
    const size_t terms = termsOf(k), stride = vectorsOf(k, 4) * 8;
    rows_.resize(n * stride);
    double term[termsOf(kMostCovariates)];
    for (size_t p = 0; p < n; ++p) {
        const size_t i = at.empty() ? p : at[p];
        const double yi = y[i];
        term[0] = yi;
        size_t q = 1 + 2 * k;
        for (size_t j = 0; j < k; ++j) {
            const double xj = x[j][i];
            term[1 + j] = xj;
            term[1 + k + j] = xj * yi;
            for (size_t l = j; l < k; ++l) term[q++] = xj * x[l][i];
        }
        term[terms - 1] = yi * yi;
        float* row = rows_.data() + p * stride;
        for (size_t s = 0; s < stride; ++s) row[s] = static_cast<float>(term[s % terms]);
    }
    return true;
}

size_t ApproximateLevelRows::sumsLength(size_t k, unsigned levels) { return vectorsOf(k, levels) * 8; }

void ApproximateLevelRows::sums(const uint32_t* offsets, uint64_t slots, unsigned levels, const uint8_t* const* level,
                                size_t m, double* out) const {
    const float* rows = rows_.data();
    switch (k_) {
    case 0: return runWithLevels<0>(levels, rows, offsets, slots, level, m, out);
    case 1: return runWithLevels<1>(levels, rows, offsets, slots, level, m, out);
    case 2: return runWithLevels<2>(levels, rows, offsets, slots, level, m, out);
    default: return runWithLevels<3>(levels, rows, offsets, slots, level, m, out);
    }
}

double ApproximateLevelRows::errorOf(size_t positions) {
    const double blocks = std::ceil(static_cast<double>(positions) / kBlock);
    const double inFloats = sumsError(kBlock, 1, 0x1p-24), inDoubles = sumsError(blocks, 1);
    return (inFloats + inDoubles + inFloats * inDoubles) * (1 + 0x1p-50);
}

// The diagonal of a column other than the constant is a sum of squares:
// its terms are nonnegative, so the approximate sum is at least 1 - epsilon
// times the exact one, which reachOf then bounds.
void ApproximateLevelRows::gramOf(const double* sums, size_t k, unsigned level, double n, double epsilon,
                                  double* gram, double* reach) {
    const size_t terms = termsOf(k), dim = k + 2;
    const double* s = sums + (level - 1) * terms;
    auto at = [&](size_t j, size_t l, double value) { gram[j * dim + l] = gram[l * dim + j] = value; };
    at(0, 0, n);
    at(0, k + 1, s[0]);
    at(k + 1, k + 1, s[terms - 1]);
    reach[0] = n;
    reach[k + 1] = reachOf(std::max(0.0, s[terms - 1]), epsilon);
    size_t q = 1 + 2 * k;
    for (size_t j = 0; j < k; ++j) {
        at(0, j + 1, s[1 + j]);
        at(j + 1, k + 1, s[1 + k + j]);
        for (size_t l = j; l < k; ++l) at(j + 1, l + 1, s[q++]);
    }
    q = 1 + 2 * k;
    for (size_t j = 0; j < k; q += k - j, ++j) reach[j + 1] = reachOf(std::max(0.0, s[q]), epsilon);
}

}  // namespace tarnwick

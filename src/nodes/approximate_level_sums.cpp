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
// Candidates of 3 levels (SNPs) take fewer operations: four of them share
// the lanes of one accumulator a term, levels 1 and 2 of each in two lanes,
// and a position adds each of its terms, broadcast, through one weight
// vector of the four candidates' codes. Level 3 is then the
// configuration's total less levels 1 and 2 less the positions of code 0.
//
// The error of a sum taken directly. Let t be the exact product of a position's doubles for one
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
//
// The error of level 3 of 3. The totals and the sums of code 0 are taken
// in doubles in position order from the same float terms: each term meets
// one float rounding and at most positions + 1 double ones, within eT =
// g_f(1) + g_d(positions + 1) + their product. Level 3 is fl(fl(fl(T - S1)
// - S2) - S0), the exact sums satisfying S3 = T - S1 - S2 - S0 (codes 0 .. 3
// partition the configuration); each of the three roundings is at most u_d
// times an intermediate of magnitude below 2.1 sum_b |t| (sum_b over the
// configuration), so |level 3 - S3| <= (eT + max(e, eT) + 12 u_d) sum_b |t|,
// e the error of a sum taken directly. Its reaches are those of the
// configuration's totals (reachOf, the totals of squares having nonnegative
// terms), and n for the constant.

#include "nodes/approximate_level_sums.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nodes/residual_bounds.hpp"
#include "nodes/wide_vectors.hpp"

namespace tarnwick {

namespace {

using Floats = float __attribute__((vector_size(32)));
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

// Whether a column's sum of squares is at most kMostOffCentre times its
// sum of squares about its mean. The error of the float sums is relative to
// the sums of squares of the values as held, while a fit is as good as its
// residuals about the means: a column far from centred (a mean of ten
// standard deviations or more) would leave the bounds too loose to prune.
// (Only which candidates are pruned, never a result, depends on this.)
constexpr double kMostOffCentre = 100;
bool nearCentred(size_t n, const double* v, const std::vector<uint32_t>& at) {
    double sum = 0;
    for (size_t p = 0; p < n; ++p) sum += v[at.empty() ? p : at[p]];
    const double mean = sum / static_cast<double>(n);
    double squares = 0, about = 0;
    for (size_t p = 0; p < n; ++p) {
        const double value = v[at.empty() ? p : at[p]];
        squares += value * value;
        about += (value - mean) * (value - mean);
    }
    return squares <= kMostOffCentre * about;
}

bool inRange(double v) {
    const double a = std::fabs(v);
    return v == 0 || (a >= 0x1p-40 && a <= 0x1p40);
}

// A block's float sums added to the double totals, exactly converted.
[[gnu::always_inline]] inline void addToDoubles(const Floats& sums, Doubles (&total)[2]) {
    total[0] += __builtin_convertvector(__builtin_shufflevector(sums, sums, 0, 1, 2, 3), Doubles);
    total[1] += __builtin_convertvector(__builtin_shufflevector(sums, sums, 4, 5, 6, 7), Doubles);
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
                for (int v = 0; v < V; ++v) addToDoubles(acc[m][v], total[m][v]);
        }
        for (int m = 0; m < M; ++m) std::memcpy(out + m * perCandidate + b * V * 8, total[m], sizeof total[m]);
    }
}

// Four candidates of 3 levels in the lanes of one vector, levels 1 and 2
// of candidate c in lanes 2 c and 2 c + 1: the weights of the codes
// (c0 | c1 << 2 | c2 << 4 | c3 << 6), 3 and 0 matching neither lane.
struct PairWeights {
    alignas(32) float of[256][8];
    PairWeights() {
        for (unsigned index = 0; index < 256; ++index)
            for (unsigned lane = 0; lane < 8; ++lane)
                of[index][lane] = ((index >> (2 * (lane / 2))) & 3) == lane % 2 + 1 ? 1.0f : 0.0f;
    }
};
const PairWeights kPairWeights;

// Levels 1 and 2 of 4 Q candidates of 3 levels (codes 0 .. 3), with K
// covariates: a position's weights, one vector for each four candidates,
// multiply each of its terms in turn. Writes the `count` candidates' sums
// of levels 1 and 2 (per candidate `perCandidate` doubles, per
// configuration `length`).
template <int K, int Q>
[[gnu::always_inline]] inline void levelPairsPass(const float* rows, const uint32_t* offsets, uint64_t slots,
                                                  const uint8_t* const* level, int count, size_t length,
                                                  double* out) {
    constexpr size_t terms = termsOf(K), stride = vectorsOf(K, 4) * 8;
    const size_t perCandidate = (slots + 1) * length;
    for (uint64_t b = 1; b <= slots; ++b) {
        const size_t from = offsets[b], to = offsets[b + 1];
        if (from == to) continue;
        Doubles total[Q][terms][2] = {};
        for (size_t start = from; start < to; start += kBlock) {
            const size_t end = std::min(to, start + kBlock);
            Floats acc[Q][terms] = {};
            for (size_t p = start; p < end; ++p) {
                const float* row = rows + p * stride;
                Floats w[Q];
                for (int q = 0; q < Q; ++q) {
                    const unsigned index = level[4 * q][p] | level[4 * q + 1][p] << 2 | level[4 * q + 2][p] << 4 |
                                           level[4 * q + 3][p] << 6;
                    w[q] = *reinterpret_cast<const Floats*>(kPairWeights.of[index]);
                }
                for (size_t t = 0; t < terms; ++t) {
                    const float r = row[t];
                    const Floats term = {r, r, r, r, r, r, r, r};
                    for (int q = 0; q < Q; ++q) acc[q][t] += w[q] * term;
                }
            }
            for (int q = 0; q < Q; ++q)
                for (size_t t = 0; t < terms; ++t) addToDoubles(acc[q][t], total[q][t]);
        }
        for (int m = 0; m < count; ++m) {
            const int q = m / 4, lane = 2 * (m % 4);
            double* sums = out + static_cast<size_t>(m) * perCandidate + b * length;
            for (size_t t = 0; t < terms; ++t) {
                sums[t] = total[q][t][lane / 4][lane % 4];
                sums[terms + t] = total[q][t][(lane + 1) / 4][(lane + 1) % 4];
            }
        }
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
template <int K, int Q>
[[gnu::target("avx2,fma"), gnu::optimize("fp-contract=fast")]] void wideLevelPairs(
    const float* rows, const uint32_t* offsets, uint64_t slots, const uint8_t* const* level, int count, size_t length,
    double* out) {
    levelPairsPass<K, Q>(rows, offsets, slots, level, count, length, out);
}
#endif
template <int K, int Q>
void baseLevelPairs(const float* rows, const uint32_t* offsets, uint64_t slots, const uint8_t* const* level, int count,
                    size_t length, double* out) {
    levelPairsPass<K, Q>(rows, offsets, slots, level, count, length, out);
}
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

// Groups of four candidates side by side: about twelve vectors of
// accumulators.
template <int K>
constexpr int kPairGroups = std::max<int>(1, 12 / termsOf(K));

using PairsKernel = void (*)(const float*, const uint32_t*, uint64_t, const uint8_t* const*, int, size_t, double*);

// The kernel for `groups` groups of four.
template <int K, int Most>
PairsKernel pairsFor(int groups) {
    if constexpr (Most > 1)
        if (groups < Most) return pairsFor<K, Most - 1>(groups);
#ifdef TARNWICK_WIDE_VECTORS
    if (hasFusedWideVectors()) return wideLevelPairs<K, Most>;
#endif
    return baseLevelPairs<K, Most>;
}

template <int K>
void runPairs(const float* rows, const uint32_t* offsets, uint64_t slots, const uint8_t* const* level,
              const uint8_t* none, size_t m, double* out) {
    constexpr int most = 4 * kPairGroups<K>;
    const size_t length = vectorsOf(K, 3) * 8;
    const uint8_t* taken[most];
    for (size_t j = 0; j < m; j += most) {
        const int count = static_cast<int>(std::min<size_t>(m - j, most));
        for (int c = 0; c < most; ++c) taken[c] = c < count ? level[j + static_cast<size_t>(c)] : none;
        pairsFor<K, kPairGroups<K>>((count + 3) / 4)(rows, offsets, slots, taken, count, length,
                                                     out + j * (slots + 1) * length);
    }
}

}  // namespace

bool ApproximateLevelRows::worthBuilding(size_t n, const double* y, const std::vector<const double*>& x,
                                         const std::vector<uint32_t>& at) {
    for (size_t j = 0; j <= x.size(); ++j)
        if (!nearCentred(n, j < x.size() ? x[j] : y, at)) return false;
    return true;
}

bool ApproximateLevelRows::build(size_t n, const double* y, const std::vector<const double*>& x,
                                 const std::vector<uint32_t>& at, const std::vector<uint32_t>& offsets,
                                 uint64_t slots) {
    clear();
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
    none_.assign(n, 0);
    // Each configuration's totals, its errors and the reaches of its totals.
    totals_.assign((slots + 1) * terms, 0.0);
    errors_.assign(slots + 1, 0.0);
    totalErrors_.assign(slots + 1, 0.0);
    totalReach_.assign((slots + 1) * (k + 2), 0.0);
    for (uint64_t b = 1; b <= slots; ++b) {
        const size_t from = offsets[b], to = offsets[b + 1];
        double* total = totals_.data() + b * terms;
        for (size_t p = from; p < to; ++p)
            for (size_t t = 0; t < terms; ++t) total[t] += rows_[p * stride + t];
        errors_[b] = errorOf(to - from);
        totalErrors_[b] = sumsError(1, 0, 0x1p-24) + sumsError(static_cast<double>(to - from), 1);
        totalErrors_[b] = (totalErrors_[b] + sumsError(1, 0, 0x1p-24) * sumsError(static_cast<double>(to - from), 1)) *
                          (1 + 0x1p-50);
        double* reach = totalReach_.data() + b * (k + 2);
        reach[0] = static_cast<double>(to - from);
        size_t q = 1 + 2 * k;
        for (size_t j = 0; j < k; q += k - j, ++j) reach[j + 1] = reachOf(total[q], totalErrors_[b]);
        reach[k + 1] = reachOf(total[terms - 1], totalErrors_[b]);
    }
    return true;
}

void ApproximateLevelRows::clear() {
    rows_.clear();
    none_.clear();
}

size_t ApproximateLevelRows::sumsLength(size_t k, unsigned levels) { return vectorsOf(k, levels) * 8; }

void ApproximateLevelRows::sums(const uint32_t* offsets, uint64_t slots, unsigned levels, const uint8_t* const* level,
                                const uint32_t* const* counts, size_t m, double* out) const {
    const float* rows = rows_.data();
    if (levels == 3) {
        switch (k_) {
        case 0: runPairs<0>(rows, offsets, slots, level, none_.data(), m, out); break;
        case 1: runPairs<1>(rows, offsets, slots, level, none_.data(), m, out); break;
        case 2: runPairs<2>(rows, offsets, slots, level, none_.data(), m, out); break;
        default: runPairs<3>(rows, offsets, slots, level, none_.data(), m, out); break;
        }
        deriveThirdLevels(offsets, slots, level, counts, m, out);
        return;
    }
    switch (k_) {
    case 0: return runWithLevels<0>(levels, rows, offsets, slots, level, m, out);
    case 1: return runWithLevels<1>(levels, rows, offsets, slots, level, m, out);
    case 2: return runWithLevels<2>(levels, rows, offsets, slots, level, m, out);
    default: return runWithLevels<3>(levels, rows, offsets, slots, level, m, out);
    }
}

// Level 3 of each configuration: its totals, less levels 1 and 2, less the
// positions that match no level (summed here, in doubles, in position
// order, when the counts say there are any).
void ApproximateLevelRows::deriveThirdLevels(const uint32_t* offsets, uint64_t slots, const uint8_t* const* level,
                                             const uint32_t* const* counts, size_t m, double* out) const {
    const size_t terms = termsOf(k_), stride = vectorsOf(k_, 4) * 8, length = vectorsOf(k_, 3) * 8;
    double unmatched[termsOf(kMostCovariates)];
    for (size_t c = 0; c < m; ++c)
        for (uint64_t b = 1; b <= slots; ++b) {
            const size_t from = offsets[b], to = offsets[b + 1];
            if (from == to) continue;
            const uint32_t* count = counts[c] + b * 4;
            const bool anyUnmatched = count[0] + count[1] + count[2] != to - from;
            std::fill(unmatched, unmatched + terms, 0.0);
            if (anyUnmatched)
                for (size_t p = from; p < to; ++p)
                    if (level[c][p] == 0)
                        for (size_t t = 0; t < terms; ++t) unmatched[t] += rows_[p * stride + t];
            double* sums = out + (c * (slots + 1) + b) * length;
            const double* total = totals_.data() + b * terms;
            for (size_t t = 0; t < terms; ++t) sums[2 * terms + t] = total[t] - sums[t] - sums[terms + t] - unmatched[t];
        }
}

double ApproximateLevelRows::errorOf(size_t positions) {
    const double blocks = std::ceil(static_cast<double>(positions) / kBlock);
    const double inFloats = sumsError(kBlock, 1, 0x1p-24), inDoubles = sumsError(blocks, 1);
    return (inFloats + inDoubles + inFloats * inDoubles) * (1 + 0x1p-50);
}

// The diagonal of a column other than the constant is a sum of squares:
// its terms are nonnegative, so the approximate sum is at least 1 - epsilon
// times the exact one, which reachOf then bounds. Level 3 of 3 (see the
// note at the top) takes the error of a difference and the reaches of the
// configuration's totals.
double ApproximateLevelRows::boundInputs(const double* sums, uint64_t b, unsigned levels, unsigned level, double n,
                                         double* gram, double* reach) const {
    const size_t k = k_, terms = termsOf(k), dim = k + 2;
    const double* s = sums + (level - 1) * terms;
    const bool derived = levels == 3 && level == 3;
    const double epsilon =
        derived ? (totalErrors_[b] + std::max(errors_[b], totalErrors_[b]) + 12 * 0x1p-53) * (1 + 0x1p-50) : errors_[b];
    auto at = [&](size_t j, size_t l, double value) { gram[j * dim + l] = gram[l * dim + j] = value; };
    at(0, 0, n);
    at(0, k + 1, s[0]);
    at(k + 1, k + 1, s[terms - 1]);
    size_t q = 1 + 2 * k;
    for (size_t j = 0; j < k; ++j) {
        at(0, j + 1, s[1 + j]);
        at(j + 1, k + 1, s[1 + k + j]);
        for (size_t l = j; l < k; ++l) at(j + 1, l + 1, s[q++]);
    }
    if (derived) {
        std::copy_n(totalReach_.data() + b * dim, dim, reach);
        return epsilon;
    }
    reach[0] = n;
    reach[k + 1] = reachOf(std::max(0.0, s[terms - 1]), epsilon);
    q = 1 + 2 * k;
    for (size_t j = 0; j < k; q += k - j, ++j) reach[j + 1] = reachOf(std::max(0.0, s[q]), epsilon);
    return epsilon;
}

}  // namespace tarnwick

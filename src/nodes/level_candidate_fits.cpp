// Side-by-side fits of candidates adding a discrete parent (see
// level_candidate_fits.hpp).
//
// The sums pass holds, for every candidate and every level of its added
// parent, a row of accumulators in the layout of the terms (without
// covariates, y alone, the levels in the lanes of one accumulator); a
// position adds its terms to the accumulators of its level and exactly +0.0
// to the others (through a mask, so no branch depends on the data). A sum
// that starts at +0.0 never becomes -0.0, so adding +0.0 changes nothing,
// and each accumulator takes exactly the additions of a walk that adds
// every individual to its own configuration, in individual order. The
// residual pass works out a position's residual under the betas of every
// level at once, one level a lane, and adds its square to the lane of the
// position's own level.
//
// Under a floor, a first pass takes approximate sums of every
// configuration in floats and in any order (approximate_level_sums.hpp),
// from which a lower bound of each configuration's residual sum of squares
// follows whatever the coefficients (residual_bounds.hpp); a candidate whose
// score provably cannot exceed the floor skips the exact passes (see
// pruneFirst). One it bounds but cannot prune, or any candidate of a table
// whose columns lie far from their means (which skips the first pass), may
// still skip the residual pass by a bound under the betas its solves find
// (pruneUnderBetas).
//
// The passes are compiled twice, for 256-bit vector units (chosen at run
// time when the processor has them) and for the base instruction set, with
// the same operations in the same order, hence the same numbers.

#include "nodes/level_candidate_fits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "nodes/approximate_level_sums.hpp"
#include "nodes/cached_levels.hpp"
#include "nodes/level_counts.hpp"
#include "nodes/node.hpp"
#include "nodes/regression_sums.hpp"
#include "nodes/residual_bounds.hpp"
#include "nodes/scoring_cache.hpp"
#include "nodes/shared_configurations.hpp"
#include "nodes/wide_vectors.hpp"
#include "stats/gauss_jordan.hpp"

namespace tarnwick {

namespace {

using Doubles = double __attribute__((vector_size(32)));
using Bits = long long __attribute__((vector_size(32)));
// Four doubles read from anywhere (rows are not aligned to 32 bytes).
using LooseDoubles = double __attribute__((vector_size(32), aligned(8), may_alias));

// Per level l (0 .. 4, 0 matching none): is[c], all ones when l is level
// c + 1, and lane, all ones in lane l - 1; 256 bytes a level, so that one
// shift of the level finds them all.
struct LevelMasks {
    Bits is[4];
    Bits lane;
    Bits unused[3];
};
struct Masks {
    LevelMasks of[5];
    Masks() {
        for (int l = 0; l <= 4; ++l)
            for (int c = 0; c < 4; ++c) {
                const long long on = l != 0 && l - 1 == c ? -1 : 0;
                of[l].is[c] = Bits{on, on, on, on};
                of[l].lane[c] = on;
                of[l].unused[0][c] = of[l].unused[1][c] = of[l].unused[2][c] = 0;
            }
    }
};
const Masks kMasks;

// Terms of an individual's sums with k covariates: y, x_j, x_j y, then
// x_j x_l (l >= j); a row holds them in groups of four doubles.
constexpr size_t termsOf(size_t k) { return 1 + 2 * k + k * (k + 1) / 2; }
constexpr size_t groupsOf(size_t k) { return (termsOf(k) + 3) / 4; }
// Doubles a row: y alone without covariates, else the groups of terms.
constexpr size_t rowLength(size_t k) { return k == 0 ? 1 : 4 * groupsOf(k); }

// What the shared parents give, for the last shared parent set asked about.
struct SharedTable {
    const ScoringCache* cache = nullptr;
    uint64_t generation = 0;
    std::vector<unsigned> key;   // node id, then the shared parents' ids
    size_t n = 0, k = 0;
    uint64_t slots = 1;               // shared configurations
    std::vector<uint32_t> offsets;    // positions of slot s: offsets[s] .. offsets[s + 1]
    std::vector<uint32_t> at;         // the individual at each position (empty: in order)
    FieldSteps steps;                 // the fields of the positions in packed columns
    std::vector<double> rows;         // rowLength(k) a position
    // The response and covariates, and their rows in floats for the first
    // pass under a floor, built once the table has been asked about enough
    // candidates under a floor to pay for them (CandidateFloor::firstPassAfter:
    // a genome search's tables, asked about every SNP, repay them many times
    // over; the small tables of an imputation's searches, asked about a
    // handful each, never would). Which way a candidate is pruned changes
    // only the time: it comes out the same.
    const double* y = nullptr;
    std::vector<const double*> x;
    size_t askedUnderFloor = 0;
    bool approximateTried = false;
    ApproximateLevelRows approximate;
};

struct Scratch {
    SharedTable table;
    std::vector<CachedColumn> columns;           // by member: the added parent
    std::vector<std::vector<uint8_t>> levels;   // by member: level at each position
    std::vector<const uint8_t*> levelOf;
    std::vector<double> sums, squares, betas, rss, approximate;
    std::vector<uint32_t> counts;
    // exact: the members of the group fitted exactly; tried: those bounded
    // first; kept: the members of exact not pruned after their solves.
    std::vector<size_t> group, exact, tried, kept, second;
    std::vector<const uint8_t*> triedLevelOf, secondLevelOf;
    std::vector<const uint32_t*> triedCounts;
    std::vector<char> pruned;
    std::vector<char> done;
    std::vector<unsigned> wanted;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

bool sameTable(const SharedTable& t, const ScoringCache& cache, const std::vector<unsigned>& key) {
    return t.cache == &cache && t.generation == cache.generation && t.key == key;
}

// The positions by shared configuration (as the fit of one set numbers the
// configurations of those parents), in individual order within each, and
// each position's row of terms.
void buildTable(const ScoringCache& cache, unsigned nodeId, const std::map<unsigned, Node*>& base,
                const std::vector<unsigned>& key, Scratch& s) {
    SharedTable& t = s.table;
    const size_t n = cache.individuals;
    t.cache = &cache;
    t.generation = cache.generation;
    t.key = key;
    t.n = n;
    t.slots = 1;
    std::vector<const double*>& x = t.x;
    x.clear();
    for (const auto& [id, parent] : base) {
        if (parent->isDiscrete) t.slots *= parent->getNumberOfLevels();
        else x.push_back(cache.values[id]);
    }
    t.k = x.size();
    t.askedUnderFloor = 0;
    t.approximateTried = false;
    t.approximate.clear();
    orderByConfiguration(cache, base, t.slots, t.offsets, t.at);
    t.steps.build(t.at);
    const size_t k = t.k, length = rowLength(k);
    t.rows.assign(n * length, 0.0);
    const double* y = t.y = cache.values[nodeId];
    for (size_t p = 0; p < n; ++p) {
        const size_t i = t.at.empty() ? p : t.at[p];
        double* row = t.rows.data() + p * length;
        const double yi = y[i];
        row[0] = yi;
        size_t q = 1 + 2 * k;
        for (size_t j = 0; j < k; ++j) {
            const double xj = x[j][i];
            row[1 + j] = xj;
            row[1 + k + j] = xj * yi;
            for (size_t l = j; l < k; ++l) row[q++] = xj * x[l][i];
        }
    }
}

// The individuals of each level in each shared configuration: counts
// (per configuration 0 .. slots, per level 1 .. 4) from the levels at the
// positions (which are 0 above the column's levels); with one
// configuration, every individual in order, those of a packed column are
// its fields' totals, which the cache keeps.
void countLevels(const SharedTable& t, const CachedColumn& column, const uint8_t* level, uint32_t* counts) {
    if (t.slots == 1 && t.at.empty() && t.cache->isPacked(column.id))
        return countCachedLevels(*t.cache, column.id, column.most, counts + 4);
    countLevelsByConfiguration(level, t.offsets.data(), t.slots, counts, column.most);
}

// The sums of M candidates whose added parents have at most C levels, over
// rows of G groups of terms: per candidate, per shared configuration
// 0 .. slots, per level 1 .. 4, 4 G term sums.
template <int G, int C, int M>
[[gnu::always_inline]] inline void sumsPass(const SharedTable& t, const uint8_t* const* level, double* sums) {
    const size_t perCandidate = (t.slots + 1) * 4;
    for (uint64_t b = 1; b <= t.slots; ++b) {
        const size_t from = t.offsets[b], to = t.offsets[b + 1];
        if (from == to) continue;
        Doubles acc[M][C][G] = {};
        for (size_t p = from; p < to; ++p) {
            const LooseDoubles* row = reinterpret_cast<const LooseDoubles*>(t.rows.data() + p * (4 * G));
            Doubles v[G];
            for (int g = 0; g < G; ++g) v[g] = row[g];
            for (int m = 0; m < M; ++m) {
                const LevelMasks& mask = kMasks.of[level[m][p]];
                for (int c = 0; c < C; ++c)
                    for (int g = 0; g < G; ++g) acc[m][c][g] += (Doubles)((Bits)v[g] & mask.is[c]);
            }
        }
        for (int m = 0; m < M; ++m)
            for (int c = 0; c < C; ++c) {
                const size_t at = m * perCandidate + b * 4 + static_cast<size_t>(c);
                std::memcpy(sums + at * 4 * G, acc[m][c], sizeof acc[m][c]);
            }
    }
}

// The same without covariates: the lanes hold the levels, and a position
// adds its y to the lane of its level (term sums in lane order, as above).
// Squared: with any covariates, y^2 instead, into the lanes of `sums` (per
// candidate, per configuration, 4), for the bound under the betas.
template <int M, bool Squared = false>
[[gnu::always_inline]] inline void levelLaneSumsPass(const SharedTable& t, const uint8_t* const* level, double* sums) {
    const size_t perCandidate = (t.slots + 1) * 4, stride = Squared ? rowLength(t.k) : 1;
    const double* y = t.rows.data();
    for (uint64_t b = 1; b <= t.slots; ++b) {
        const size_t from = t.offsets[b], to = t.offsets[b + 1];
        if (from == to) continue;
        Doubles acc[M] = {};
        for (size_t p = from; p < to; ++p) {
            const double value = Squared ? y[p * stride] * y[p * stride] : y[p];
            const Doubles v = {value, value, value, value};
            for (int m = 0; m < M; ++m) acc[m] += (Doubles)((Bits)v & kMasks.of[level[m][p]].lane);
        }
        for (int m = 0; m < M; ++m)
            for (size_t c = 0; c < 4; ++c) sums[(m * perCandidate + b * 4 + c) * (Squared ? 1 : 4)] = acc[m][c];
    }
}

// The residual sums of squares of M candidates with K covariates, under
// their betas (per candidate, per shared configuration 0 .. slots, per
// coefficient 0 .. K, the four levels' values), into the lanes of the levels
// (per candidate, per configuration, 4). The lanes hold the levels: each
// works out the residual an individual at its level would have, with the
// same operations in the same order as the fit of one set (y - b0, then
// - b_j x_j for each covariate in turn, then squared), and only the lane of
// the individual's own level is added.
template <int K, int M>
[[gnu::always_inline]] inline void residualsPass(const SharedTable& t, const uint8_t* const* level, const double* betas,
                                                 double* rss) {
    constexpr size_t dim = K + 1, length = rowLength(K);
    for (uint64_t b = 1; b <= t.slots; ++b) {
        const size_t from = t.offsets[b], to = t.offsets[b + 1];
        if (from == to) continue;
        Doubles beta[M][dim];
        for (int m = 0; m < M; ++m)
            std::memcpy(beta[m], betas + ((m * (t.slots + 1) + b) * dim) * 4, sizeof beta[m]);
        Doubles acc[M] = {};
        for (size_t p = from; p < to; ++p) {
            const double* row = t.rows.data() + p * length;
            const Doubles y = {row[0], row[0], row[0], row[0]};
            for (int m = 0; m < M; ++m) {
                Doubles residual = y - beta[m][0];
                for (int j = 0; j < K; ++j) {
                    const double xj = row[1 + j];
                    residual -= beta[m][j + 1] * Doubles{xj, xj, xj, xj};
                }
                acc[m] += (Doubles)((Bits)(residual * residual) & kMasks.of[level[m][p]].lane);
            }
        }
        for (int m = 0; m < M; ++m) std::memcpy(rss + (m * (t.slots + 1) + b) * 4, &acc[m], sizeof acc[m]);
    }
}

using SumsKernel = void (*)(const SharedTable&, const uint8_t* const*, double*);
using ResidualsKernel = void (*)(const SharedTable&, const uint8_t* const*, const double*, double*);

#if defined(__x86_64__) || defined(__i386__)
#define TARNWICK_WIDE_VECTORS 1
template <int G, int C, int M>
[[gnu::target("avx2")]] void wideSums(const SharedTable& t, const uint8_t* const* level, double* sums) {
    sumsPass<G, C, M>(t, level, sums);
}
template <int M, bool Squared>
[[gnu::target("avx2")]] void wideLaneSums(const SharedTable& t, const uint8_t* const* level, double* sums) {
    levelLaneSumsPass<M, Squared>(t, level, sums);
}
template <int K, int M>
[[gnu::target("avx2")]] void wideResiduals(const SharedTable& t, const uint8_t* const* level, const double* betas,
                                           double* rss) {
    residualsPass<K, M>(t, level, betas, rss);
}
#endif

template <int G, int C, int M>
void baseSums(const SharedTable& t, const uint8_t* const* level, double* sums) {
    sumsPass<G, C, M>(t, level, sums);
}
template <int M, bool Squared>
void baseLaneSums(const SharedTable& t, const uint8_t* const* level, double* sums) {
    levelLaneSumsPass<M, Squared>(t, level, sums);
}
template <int K, int M>
void baseResiduals(const SharedTable& t, const uint8_t* const* level, const double* betas, double* rss) {
    residualsPass<K, M>(t, level, betas, rss);
}

// Candidates a pass takes side by side: as many as keep their accumulators
// in registers, or nearly (C G a candidate in the sums; one in the sums
// without covariates and in the residuals).
template <int G, int C>
constexpr int kSumsSideBySide = std::max(1, (G == 1 ? 14 : 12) / (C * G));
constexpr int kLaneSumsSideBySide = 12;
// (K + 1 betas and one accumulator a candidate.)
template <int K>
constexpr int kResidualsSideBySide = std::max(1, 12 / (K + 2));

template <int G, int C, int Most>
SumsKernel sumsFor(int m) {
    if constexpr (Most > 1)
        if (m < Most) return sumsFor<G, C, Most - 1>(m);
#ifdef TARNWICK_WIDE_VECTORS
    if (hasWideVectors()) return wideSums<G, C, Most>;
#endif
    return baseSums<G, C, Most>;
}
template <int Most, bool Squared = false>
SumsKernel laneSumsFor(int m) {
    if constexpr (Most > 1)
        if (m < Most) return laneSumsFor<Most - 1, Squared>(m);
#ifdef TARNWICK_WIDE_VECTORS
    if (hasWideVectors()) return wideLaneSums<Most, Squared>;
#endif
    return baseLaneSums<Most, Squared>;
}
template <int K, int Most>
ResidualsKernel residualsFor(int m) {
    if constexpr (Most > 1)
        if (m < Most) return residualsFor<K, Most - 1>(m);
#ifdef TARNWICK_WIDE_VECTORS
    if (hasWideVectors()) return wideResiduals<K, Most>;
#endif
    return baseResiduals<K, Most>;
}

// Runs the sums of the first m candidates, as many as one kernel takes;
// returns how many it took.
template <int G, int C>
int runSums(int m, const SharedTable& t, const uint8_t* const* level, double* sums) {
    const int taken = std::min(m, kSumsSideBySide<G, C>);
    sumsFor<G, C, kSumsSideBySide<G, C>>(taken)(t, level, sums);
    return taken;
}
template <int G>
int sumsWithGroups(unsigned levels, int m, const SharedTable& t, const uint8_t* const* level, double* sums) {
    switch (levels) {
    case 1:
    case 2: return runSums<G, 2>(m, t, level, sums);
    case 3: return runSums<G, 3>(m, t, level, sums);
    default: return runSums<G, 4>(m, t, level, sums);
    }
}
int sumsOf(size_t k, unsigned levels, int m, const SharedTable& t, const uint8_t* const* level, double* sums) {
    if (k == 0) {
        const int taken = std::min(m, kLaneSumsSideBySide);
        laneSumsFor<kLaneSumsSideBySide>(taken)(t, level, sums);
        return taken;
    }
    switch (groupsOf(k)) {
    case 1: return sumsWithGroups<1>(levels, m, t, level, sums);
    case 2: return sumsWithGroups<2>(levels, m, t, level, sums);
    default: return sumsWithGroups<4>(levels, m, t, level, sums);
    }
}
template <int K>
int runResiduals(int m, const SharedTable& t, const uint8_t* const* level, const double* betas, double* rss) {
    const int taken = std::min(m, kResidualsSideBySide<K>);
    residualsFor<K, kResidualsSideBySide<K>>(taken)(t, level, betas, rss);
    return taken;
}
int residualsOf(size_t k, int m, const SharedTable& t, const uint8_t* const* level, const double* betas, double* rss) {
    switch (k) {
    case 0: return runResiduals<0>(m, t, level, betas, rss);
    case 1: return runResiduals<1>(m, t, level, betas, rss);
    case 2: return runResiduals<2>(m, t, level, betas, rss);
    default: return runResiduals<3>(m, t, level, betas, rss);
    }
}

// A candidate's configurations, with the residual sums `rss` (per
// configuration 0 .. slots, per level 1 .. 4) and the counts `counts` (the
// same layout). Level l of shared configuration b is configuration 1 + low
// + lowStride (l - 1 + levels high), with b - 1 = low + lowStride high.
void fillFit(const std::map<unsigned, Node*>& base, const SharedTable& t, unsigned levels, const uint32_t* counts,
             const double* rss, CandidateFit& fit) {
    uint64_t lowStride = 1;
    for (const auto& [id, parent] : base)
        if (parent->isDiscrete && id < fit.added->nodeId) lowStride *= parent->getNumberOfLevels();
    fit.configurations = static_cast<uint32_t>(t.slots * levels);
    fit.covariates = t.k;
    // (A configuration's variance and residual sum are read only when it has individuals.)
    fit.counts.assign(fit.configurations + 1, 0);
    fit.variances.resize(fit.configurations + 1);
    fit.residualSums.resize(fit.configurations + 1);
    // (low and high stepped along with b, without dividing.)
    for (uint64_t b = 1, low = 0, high = 0; b <= t.slots; ++b, low = low + 1 == lowStride ? (++high, 0) : low + 1) {
        for (unsigned l = 1; l <= levels; ++l) {
            const size_t at = b * 4 + (l - 1);
            if (counts[at] == 0) continue;
            const uint64_t c = 1 + low + lowStride * (l - 1 + levels * high);
            fit.counts[c] = counts[at];
            fit.residualSums[c] = rss[at];
            fit.variances[c] = residualVariance(fit.counts[c], t.k, fit.residualSums[c]);
        }
    }
}

// A lower bound of the residual sum of squares that the residual pass
// gives the `count` individuals of one configuration, from the sums of its
// terms (`term`, as the sums pass leaves them), the sum of their y^2 (in
// any order) and the betas the pass would use (lane `lane` of `beta`): the
// second chance of a candidate the first pass could not prune. Not finite, or
// not usable as a bound, when the numbers are out of reach (see
// fitGroup's note on pruning).
//
// With z_i = (1, x_i1 .. x_ik), the betas b and the exact residual
// e_i = y_i - b'z_i, the identity sum e_i^2 = Syy - 2 b'Sxy + b'Sxx b holds
// in exact arithmetic over the exact sums (Sxx over z, n in its corner,
// Sxy over z y, Sy its first entry). Write A_i = |y_i| + sum_j |b_j| |z_ij|
// and T = sum A_i^2. With u = 2^-53 and g(m) = m u / (1 - m u):
//  - the pass rounds each residual through k products and k + 1
//    subtractions, so |r_i - e_i| <= g(k + 2) A_i, |r_i^2 - e_i^2| <=
//    3 g(k + 2) A_i^2, and its sum of the n rounded squares is within
//    g(n) of theirs: rss >= sum e_i^2 - (n + 3 (k + 2)) u T (1 + O(n u));
//  - each float sum of the sums pass (n additions of rounded products) is
//    within g(n) sum |product| of the exact one, so the identity over the
//    float sums is within g(n) T of sum e_i^2 (the absolute terms of the
//    quadratic form expand to exactly sum A_i^2);
//  - the form taken in floats, at most (k + 2)^2 terms of up to two
//    rounded products each, is within g((k + 2)^2 + 1) (1 + g(n)) T of
//    the form over the same sums;
//  - A_i has k + 2 terms, so A_i^2 <= (k + 2) (y_i^2 + sum_j b_j^2 z_ij^2)
//    (Cauchy-Schwarz) and T <= (k + 2) (Syy + sum_j b_j^2 Sxx_jj) = T'
//    over the exact sums, which the float ones fall short of by at most
//    a factor 1 - g(n).
// So rss >= form - (2 n + (k + 2)^2 + 3 k + 7) u T (1 + O(n u)), and the
// error term taken below, 16 (n + (k + 2)^2 + 8) u T' with T' over the
// float sums, is more than four times it, with room for the roundings of
// T', of the error term and of the final subtraction, for every n up to
// 2^32. A T' beyond 1e300 (where squares could overflow) is not used.
double lowerResidualSum(const double* term, size_t k, double count, double squares, const Doubles* beta, size_t lane) {
    constexpr size_t most = CandidateFit::kMostCovariates + 1;
    const size_t dim = k + 1;
    double a[most][most], r[most], b[most];
    a[0][0] = count;
    r[0] = term[0];
    size_t q = 1 + 2 * k;
    for (size_t j = 0; j < k; ++j) {
        a[0][j + 1] = a[j + 1][0] = term[1 + j];
        r[j + 1] = term[1 + k + j];
        for (size_t l = j; l < k; ++l, ++q) a[j + 1][l + 1] = a[l + 1][j + 1] = term[q];
    }
    for (size_t j = 0; j < dim; ++j) b[j] = beta[j][lane];
    double form = squares, diagonal = squares;
    for (size_t j = 0; j < dim; ++j) {
        form -= 2 * b[j] * r[j];
        for (size_t l = 0; l < dim; ++l) form += b[j] * b[l] * a[j][l];
        diagonal += b[j] * b[j] * a[j][j];
    }
    const double reach = static_cast<double>(k + 2) * diagonal;
    if (!(reach <= 1e300)) return std::numeric_limits<double>::quiet_NaN();
    const double error = 16 * (count + static_cast<double>((k + 2) * (k + 2)) + 8) * 0x1p-53 * reach;
    return form - error;
}

// Pruning. The score is decreasing in each configuration's residual sum of
// squares (its variance is rss / d, d = n - k - 1; the term -rss / (2
// variance) is -d / 2 whatever rss, the term -n/2 ln(2 pi variance) falls as
// rss grows), so the score the floor's bound gives from a lower bound of
// every configuration's rss is at least the score the exact sums would
// give. Only a candidate whose every configuration has d > 0 and a lower
// bound whose variance is a positive normal number is bounded at all: the
// exact variances are then positive too, so a pruned candidate is one that
// meets no zero variance and scores no NaN. `lower` (per configuration, per
// level) holds the lower bounds; prunes the candidate when its bound is
// finite and at most the floor.
bool pruneUnder(const CandidateFloor& floor, const std::map<unsigned, Node*>& base, const SharedTable& t,
                unsigned levels, const uint32_t* counts, const double* lower, CandidateFit& fit) {
    fillFit(base, t, levels, counts, lower, fit);
    const double bound = floor.boundOf(fit);
    if (!(std::isfinite(bound) && bound <= floor.floor)) return false;
    fit.pruned = true;
    fit.bound = bound;
    return true;
}

// Whether `lower`, a lower bound of the residual sum of squares of a
// configuration of n individuals (d = n - k - 1 > 0), gives a variance
// that is a positive normal number (also false for a NaN).
bool usableLowerBound(double lower, double d) { return lower >= d * 4 * std::numeric_limits<double>::min(); }

// Prunes a candidate from its exact sums (`sums`, as the sums pass leaves
// them, per configuration, per level), its betas (as the solves leave them)
// and the sums of y^2 of its configurations (`squares`, per configuration,
// per level, in any order), under `floor`; `lower` takes the lower bounds
// (per configuration, per level).
bool pruneUnderBetas(const CandidateFloor& floor, const std::map<unsigned, Node*>& base, const SharedTable& t,
                     unsigned levels, const uint32_t* counts, const double* squares, const double* sums,
                     const double* betas, double* lower, CandidateFit& fit) {
    const size_t k = t.k, dim = k + 1, groups = groupsOf(k);
    for (uint64_t b = 1; b <= t.slots; ++b) {
        const Doubles* beta = reinterpret_cast<const Doubles*>(betas + b * dim * 4);
        for (size_t lane = 0; lane < levels; ++lane) {
            const size_t at = b * 4 + lane;
            const double n = counts[at];
            if (n == 0) continue;
            const double d = n - static_cast<double>(k) - 1;
            const double bound = lowerResidualSum(sums + at * 4 * groups, k, n, squares[at], beta, lane);
            if (!usableLowerBound(bound, d)) return false;
            lower[at] = bound;
        }
    }
    return pruneUnder(floor, base, t, levels, counts, lower, fit);
}

// The first pass under a floor: the members of s.group that can be bounded
// at all (s.pruned[g] 2) get approximate sums of each of their configurations
// (approximate_level_sums.hpp), from which lowerResidualSumOf bounds each
// configuration's residual sum of squares whatever the coefficients the
// exact fit would find; a candidate pruned on those bounds needs no exact
// sums. s.pruned[g] is then 1 for a member pruned, 2 for one tried but
// not pruned, 0 for the others.
void pruneFirst(const std::map<unsigned, Node*>& base, unsigned levels, std::vector<CandidateFit>& candidates,
                const std::vector<size_t>& which, const CandidateFloor& floor, Scratch& s) {
    const SharedTable& t = s.table;
    const size_t k = t.k, count = s.group.size();
    const size_t perCandidate = (t.slots + 1) * 4;
    s.tried.clear();
    s.triedLevelOf.clear();
    s.triedCounts.clear();
    for (size_t g = 0; g < count; ++g) {
        const uint32_t* counts = s.counts.data() + g * perCandidate;
        if (!s.pruned[g]) continue;
        s.tried.push_back(g);
        s.triedLevelOf.push_back(s.levelOf[g]);
        s.triedCounts.push_back(counts);
    }
    const size_t tried = s.tried.size();
    if (tried == 0) return;
    const size_t length = ApproximateLevelRows::sumsLength(k, levels), sumsPerCandidate = (t.slots + 1) * length;
    s.approximate.resize(tried * sumsPerCandidate);
    t.approximate.sums(t.offsets.data(), t.slots, levels, s.triedLevelOf.data(), s.triedCounts.data(), tried,
                       s.approximate.data());
    s.rss.resize(perCandidate);
    double gram[(CandidateFit::kMostCovariates + 2) * (CandidateFit::kMostCovariates + 2)];
    double reach[CandidateFit::kMostCovariates + 2];
    for (size_t e = 0; e < tried; ++e) {
        const size_t g = s.tried[e];
        const uint32_t* counts = s.counts.data() + g * perCandidate;
        bool bounded = true;
        for (uint64_t b = 1; b <= t.slots && bounded; ++b) {
            const double* sums = s.approximate.data() + e * sumsPerCandidate + b * length;
            for (unsigned l = 1; l <= levels; ++l) {
                const double n = counts[b * 4 + l - 1];
                if (n == 0) continue;
                const double d = n - static_cast<double>(k) - 1;
                const double epsilon = t.approximate.boundInputs(sums, b, levels, l, n, gram, reach);
                const double lower = lowerResidualSumOf(gram, reach, k, n, epsilon);
                if (!usableLowerBound(lower, d)) {
                    bounded = false;
                    break;
                }
                s.rss[b * 4 + l - 1] = lower;
            }
        }
        s.pruned[g] =
            bounded && pruneUnder(floor, base, t, levels, counts, s.rss.data(), candidates[which[s.group[g]]]) ? 1 : 2;
    }
}

// Fits the candidates of s.group, whose added parents have `levels` levels
// (as members of `which`): sums, each configuration solved as the fit of
// one set solves it, residual sums, then each candidate's configurations.
// With a floor, a candidate may be pruned before all of them (pruneFirst).
void fitGroup(const std::map<unsigned, Node*>& base, unsigned levels, std::vector<CandidateFit>& candidates,
              const std::vector<size_t>& which, const CandidateFloor* floor, Scratch& s) {
    SharedTable& t = s.table;
    const size_t k = t.k, dim = k + 1, groups = groupsOf(k);
    const size_t count = s.group.size();
    const size_t perCandidate = (t.slots + 1) * 4;
    const size_t betasPerCandidate = (t.slots + 1) * dim * 4;
    const bool underFloor = floor && CandidateFloor::enabled;
    s.counts.resize(count * perCandidate);
    s.levelOf.resize(count);
    for (size_t g = 0; g < count; ++g) s.levelOf[g] = s.levels[s.group[g]].data();
    for (size_t g = 0; g < count; ++g) countLevels(t, s.columns[s.group[g]], s.levelOf[g], s.counts.data() + g * perCandidate);
    if (underFloor && !t.approximateTried && (t.askedUnderFloor += count) >= CandidateFloor::firstPassAfter) {
        t.approximateTried = true;
        if (ApproximateLevelRows::worthBuilding(t.n, t.y, t.x, t.at))
            t.approximate.build(t.n, t.y, t.x, t.at, t.offsets, t.slots);
    }
    // Members that can be bounded at all (every configuration with
    // individuals has more than k + 1, see pruneUnder) start at 2: tried by
    // the first pass when the table has one, else by the bound under the
    // betas only.
    s.exact.clear();
    s.pruned.assign(count, 0);
    if (underFloor)
        for (size_t g = 0; g < count; ++g) {
            const uint32_t* counts = s.counts.data() + g * perCandidate;
            bool wide = true;
            for (uint64_t b = 1; b <= t.slots && wide; ++b)
                for (unsigned l = 0; l < levels; ++l) wide &= counts[b * 4 + l] == 0 || counts[b * 4 + l] > k + 1;
            s.pruned[g] = wide ? 2 : 0;
        }
    if (underFloor && t.approximate.built()) pruneFirst(base, levels, candidates, which, *floor, s);
    for (size_t g = 0; g < count; ++g)
        if (s.pruned[g] != 1) s.exact.push_back(g);

    // The members fitted exactly, e = 0 .. exact, their levels moved up to
    // the places of the pruned ones before them. Every count is written;
    // sums, betas and residual sums are read only where a count is not 0 (a
    // lane left over is masked out), so they are not cleared.
    const size_t exact = s.exact.size();
    for (size_t e = 0; e < exact; ++e) s.levelOf[e] = s.levelOf[s.exact[e]];
    s.sums.resize(exact * perCandidate * 4 * groups);
    s.betas.resize(exact * betasPerCandidate);
    s.rss.resize(exact * perCandidate);
    for (size_t e = 0; e < exact;)
        e += static_cast<size_t>(sumsOf(k, levels, static_cast<int>(exact - e), t, s.levelOf.data() + e,
                                        s.sums.data() + e * perCandidate * 4 * groups));
    // Each configuration's normal equations, as the fit of one set sets
    // them up (regression_sums.hpp's solveSlot), solved for the four levels
    // of a shared configuration at once, one a lane, with the same
    // operations (a level without individuals solves a system of its own).
    for (size_t e = 0; e < exact; ++e) {
        const uint32_t* counts = s.counts.data() + s.exact[e] * perCandidate;
        for (uint64_t b = 1; b <= t.slots; ++b) {
            bool any = false;
            for (unsigned l = 0; l < levels; ++l) any |= counts[b * 4 + l] != 0;
            if (!any) continue;
            Doubles a[CandidateFit::kMostCovariates + 1][CandidateFit::kMostCovariates + 1];
            Doubles beta[CandidateFit::kMostCovariates + 1];
            Doubles* flat = &a[0][0];   // dim x dim, row-major
            for (size_t f = 0; f < dim * dim; ++f) flat[f] = Doubles{0, 0, 0, 0};
            for (size_t lane = 0; lane < 4; ++lane) {
                if (lane >= levels || counts[b * 4 + lane] == 0) {
                    for (size_t j = 0; j < dim; ++j) flat[j * dim + j][lane] = 1;
                    for (size_t j = 0; j < dim; ++j) beta[j][lane] = 0;
                    continue;
                }
                const double* term = s.sums.data() + (e * perCandidate + b * 4 + lane) * 4 * groups;
                flat[0][lane] = counts[b * 4 + lane];
                beta[0][lane] = term[0];
                size_t q = 1 + 2 * k;
                for (size_t j = 0; j < k; ++j) {
                    flat[j + 1][lane] = flat[(j + 1) * dim][lane] = term[1 + j];
                    beta[j + 1][lane] = term[1 + k + j];
                    for (size_t m = j; m < k; ++m, ++q)
                        flat[(j + 1) * dim + m + 1][lane] = flat[(m + 1) * dim + j + 1][lane] = term[q];
                }
            }
            gaussJordanOf(flat, dim, beta, 1);
            std::memcpy(s.betas.data() + (e * (t.slots + 1) + b) * dim * 4, beta, dim * sizeof(Doubles));
        }
    }

    // A second chance for the members bounded but not pruned by the first
    // pass (or all that can be bounded, without one): the bound under the
    // betas found, from the exact sums and each configuration's sums of y^2.
    s.second.clear();
    s.secondLevelOf.clear();
    for (size_t e = 0; e < exact; ++e)
        if (s.pruned[s.exact[e]] == 2) {
            s.second.push_back(e);
            s.secondLevelOf.push_back(s.levelOf[e]);
        }
    s.squares.resize(s.second.size() * perCandidate);
    for (size_t r = 0; r < s.second.size();) {
        const int taken = std::min(static_cast<int>(s.second.size() - r), kLaneSumsSideBySide);
        laneSumsFor<kLaneSumsSideBySide, true>(taken)(t, s.secondLevelOf.data() + r, s.squares.data() + r * perCandidate);
        r += static_cast<size_t>(taken);
    }
    s.kept.clear();
    for (size_t e = 0, r = 0; e < exact; ++e) {
        const size_t g = s.exact[e];
        if (s.pruned[g] == 2 &&
            pruneUnderBetas(*floor, base, t, levels, s.counts.data() + g * perCandidate,
                            s.squares.data() + r++ * perCandidate, s.sums.data() + e * perCandidate * 4 * groups,
                            s.betas.data() + e * betasPerCandidate, s.rss.data() + e * perCandidate,
                            candidates[which[s.group[g]]]))
            continue;
        s.kept.push_back(e);
    }

    // The residual pass over the candidates not pruned, their levels and
    // betas moved up to the places of the pruned ones before them.
    const size_t kept = s.kept.size();
    for (size_t r = 0; r < kept; ++r) {
        const size_t e = s.kept[r];
        if (e == r) continue;
        s.levelOf[r] = s.levelOf[e];
        std::memcpy(s.betas.data() + r * betasPerCandidate, s.betas.data() + e * betasPerCandidate,
                    betasPerCandidate * sizeof(double));
    }
    for (size_t r = 0; r < kept;)
        r += static_cast<size_t>(residualsOf(k, static_cast<int>(kept - r), t, s.levelOf.data() + r,
                                             s.betas.data() + r * betasPerCandidate, s.rss.data() + r * perCandidate));
    for (size_t r = 0; r < kept; ++r) {
        const size_t e = s.kept[r], g = s.exact[e];
        CandidateFit& fit = candidates[which[s.group[g]]];
        fillFit(base, t, levels, s.counts.data() + g * perCandidate, s.rss.data() + r * perCandidate, fit);
        fit.fitted = true;
    }
}

}  // namespace

void fitAddedLevels(const ScoringCache& cache, unsigned nodeId, const std::map<unsigned, Node*>& base,
                    std::vector<CandidateFit>& candidates, const std::vector<size_t>& which,
                    const CandidateFloor* floor) {
    if (which.empty()) return;
    Scratch& s = scratch();
    std::vector<unsigned>& wanted = s.wanted;
    wanted.clear();
    wanted.push_back(nodeId);
    for (const auto& [id, parent] : base) wanted.push_back(id);
    if (!sameTable(s.table, cache, wanted)) buildTable(cache, nodeId, base, wanted, s);
    const SharedTable& t = s.table;

    // Each candidate's level at every position.
    if (s.levels.size() < which.size()) s.levels.resize(which.size());
    s.columns.resize(which.size());
    for (size_t m = 0; m < which.size(); ++m)
        s.columns[m] = {candidates[which[m]].added->nodeId, candidates[which[m]].added->getNumberOfLevels()};
    decodeCachedLevelsAt(cache, s.columns, t.at, t.steps, s.levels);

    // Groups of the same number of levels (as the columns hold them), in the
    // order of their first member.
    std::vector<char>& done = s.done;
    done.assign(which.size(), 0);
    for (size_t first = 0; first < which.size(); ++first) {
        if (done[first]) continue;
        const unsigned levels = s.columns[first].most;
        s.group.clear();
        for (size_t j = first; j < which.size(); ++j)
            if (!done[j] && s.columns[j].most == levels) {
                s.group.push_back(j);
                done[j] = 1;
            }
        fitGroup(base, levels, candidates, which, floor, s);
    }
}

}  // namespace tarnwick

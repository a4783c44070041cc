// Fits of several candidate parent sets side by side (see candidate_fits.hpp).
//
// Here every candidate adds a continuous parent, so within a shared
// configuration all its individuals are in its one configuration. The
// passes hold each sum in the first lane of a vector of four doubles, the
// other lanes taking exactly +0.0 (through a mask): a sum that starts at
// +0.0 never becomes -0.0, so adding +0.0 changes nothing, and the first
// lane takes exactly the additions of a walk over the individuals in
// order. The candidates' accumulators are independent, so their additions
// overlap. (Candidates adding a discrete parent go to
// level_candidate_fits.hpp.)
//
// The passes are compiled twice, for 256-bit vector units (chosen at run
// time when the processor has them) and for the base instruction set, with
// the same operations in the same order, hence the same numbers.

#include "nodes/candidate_fits.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "nodes/level_candidate_fits.hpp"
#include "nodes/node.hpp"
#include "nodes/regression_sums.hpp"
#include "nodes/scoring_cache.hpp"
#include "nodes/shared_configurations.hpp"
#include "nodes/wide_vectors.hpp"

namespace tarnwick {

namespace {

using Doubles = double __attribute__((vector_size(32)));
using Bits = long long __attribute__((vector_size(32)));

// All ones in the first lane, where the sums are taken.
constexpr Bits kFirstLane = {-1, 0, 0, 0};

// The terms of one individual's sums with K covariates, in the layout of
// the sums without the count: y, x_j, x_j y, x_j x_l (l >= j).
template <int K>
constexpr int kTerms = 1 + 2 * K + K * (K + 1) / 2;

// What the passes read: n individuals, the response, and for each of M
// candidates K covariate columns.
struct PassColumns {
    size_t n = 0;
    const double* y = nullptr;
    const double* const* x = nullptr;   // [M * K]
};

// Slots per candidate in the passes' tables: 0 (unused) and 1, the
// candidate's configuration within the shared one.
constexpr size_t kSlots = 2;

// The sums of M candidates with K covariates, per candidate kSlots slots of
// `stride` doubles in the layout of regression_sums.hpp; the counts are the
// caller's.
template <int K, int M>
[[gnu::always_inline]] inline void sumsPass(const PassColumns& in, double* sums, size_t stride) {
    constexpr int T = kTerms<K>;
    Doubles acc[M][T] = {};
    for (size_t i = 0; i < in.n; ++i) {
        const double yi = in.y[i];
        for (int m = 0; m < M; ++m) {
            double t[T];
            t[0] = yi;
            int q = 1 + 2 * K;
            for (int j = 0; j < K; ++j) {
                const double xj = in.x[m * K + j][i];
                t[1 + j] = xj;
                t[1 + K + j] = xj * yi;
                for (int l = j; l < K; ++l) t[q++] = xj * in.x[m * K + l][i];
            }
            for (int u = 0; u < T; ++u) {
                const Doubles b = {t[u], t[u], t[u], t[u]};
                acc[m][u] += (Doubles)((Bits)b & kFirstLane);
            }
        }
    }
    for (int m = 0; m < M; ++m) {
        double* out = sums + static_cast<size_t>(m) * kSlots * stride;
        for (int c = 1; c < static_cast<int>(kSlots); ++c) {
            double* slot = out + static_cast<size_t>(c) * stride;
            slot[1] = acc[m][0][c - 1];
            int q = 1 + 2 * K;
            for (int j = 0; j < K; ++j) {
                slot[2 + j] = acc[m][1 + j][c - 1];
                slot[2 + K + j] = acc[m][1 + K + j][c - 1];
                for (int l = j; l < K; ++l) slot[2 + 2 * K + j * K + l] = acc[m][q++][c - 1];
            }
        }
    }
}

// The residual sums of squares of M candidates (per candidate kSlots)
// under their betas (per candidate kSlots slots of K + 1), with the same
// operations in the same order as the fit of one set (y - b0, then - b_j x_j
// for each covariate in turn, then squared), in the first lane.
template <int K, int M>
[[gnu::always_inline]] inline void residualsPass(const PassColumns& in, const double* betas, double* rss) {
    constexpr size_t dim = K + 1;
    Doubles beta[M][dim] = {};
    for (int m = 0; m < M; ++m)
        for (size_t j = 0; j < dim; ++j)
            for (size_t c = 1; c < kSlots; ++c) beta[m][j][c - 1] = betas[(static_cast<size_t>(m) * kSlots + c) * dim + j];
    Doubles acc[M] = {};
    for (size_t i = 0; i < in.n; ++i) {
        const double yi = in.y[i];
        const Doubles y = {yi, yi, yi, yi};
        for (int m = 0; m < M; ++m) {
            Doubles residual = y - beta[m][0];
            for (int j = 0; j < K; ++j) {
                const double xj = in.x[m * K + j][i];
                const Doubles x = {xj, xj, xj, xj};
                residual -= beta[m][j + 1] * x;
            }
            acc[m] += (Doubles)((Bits)(residual * residual) & kFirstLane);
        }
    }
    for (int m = 0; m < M; ++m)
        for (size_t c = 1; c < kSlots; ++c) rss[static_cast<size_t>(m) * kSlots + c] = acc[m][c - 1];
}

// The candidates taken side by side in one pass: as many as keep their
// accumulators in registers.
template <int K>
constexpr int kSumsSideBySide = std::max(1, 12 / (kTerms<K> + 1));
constexpr int kResidualsSideBySide = 8;

using SumsKernel = void (*)(const PassColumns&, double*, size_t);
using ResidualsKernel = void (*)(const PassColumns&, const double*, double*);

#if defined(__x86_64__) || defined(__i386__)
#define TARNWICK_WIDE_VECTORS 1
template <int K, int M>
[[gnu::target("avx2")]] void wideSums(const PassColumns& in, double* sums, size_t stride) {
    sumsPass<K, M>(in, sums, stride);
}
template <int K, int M>
[[gnu::target("avx2")]] void wideResiduals(const PassColumns& in, const double* betas, double* rss) {
    residualsPass<K, M>(in, betas, rss);
}
#endif

template <int K, int M>
void baseSums(const PassColumns& in, double* sums, size_t stride) {
    sumsPass<K, M>(in, sums, stride);
}
template <int K, int M>
void baseResiduals(const PassColumns& in, const double* betas, double* rss) {
    residualsPass<K, M>(in, betas, rss);
}

// The kernels for m (1 .. Most) candidates side by side.
template <int K, int Most>
SumsKernel sumsFor(int m) {
    if constexpr (Most > 1)
        if (m < Most) return sumsFor<K, Most - 1>(m);
#ifdef TARNWICK_WIDE_VECTORS
    if (hasWideVectors()) return wideSums<K, Most>;
#endif
    return baseSums<K, Most>;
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

// Runs a pass over the first m candidates of `in`, as many as one kernel
// takes; returns how many it took.
template <int K>
int runSums(int m, const PassColumns& in, double* sums, size_t stride) {
    const int taken = std::min(m, kSumsSideBySide<K>);
    sumsFor<K, kSumsSideBySide<K>>(taken)(in, sums, stride);
    return taken;
}
template <int K>
int runResiduals(int m, const PassColumns& in, const double* betas, double* rss) {
    const int taken = std::min(m, kResidualsSideBySide);
    residualsFor<K, kResidualsSideBySide>(taken)(in, betas, rss);
    return taken;
}
int sumsOf(size_t k, int m, const PassColumns& in, double* sums, size_t stride) {
    switch (k) {
    case 0: return runSums<0>(m, in, sums, stride);
    case 1: return runSums<1>(m, in, sums, stride);
    case 2: return runSums<2>(m, in, sums, stride);
    default: return runSums<3>(m, in, sums, stride);
    }
}
int residualsOf(size_t k, int m, const PassColumns& in, const double* betas, double* rss) {
    switch (k) {
    case 0: return runResiduals<0>(m, in, betas, rss);
    case 1: return runResiduals<1>(m, in, betas, rss);
    case 2: return runResiduals<2>(m, in, betas, rss);
    default: return runResiduals<3>(m, in, betas, rss);
    }
}

// One candidate of a call.
struct Member {
    size_t index = 0;           // in the caller's list
    size_t k = 0;               // covariates
    std::vector<const double*> x;   // gathered covariates, in parent order
};

struct SideBySideScratch {
    std::vector<Member> members;
    std::vector<uint32_t> offsets;              // gathered positions by shared configuration
    std::vector<uint32_t> individualAt;         // by gathered position (empty: in order)
    std::vector<double> values;                 // gathered response and shared covariates
    std::vector<std::vector<double>> added;     // by member: gathered covariate added
    std::vector<const double*> covariatesOf;
    std::vector<double> sums, betas, rss, matrix;
    std::vector<size_t> group;
    std::vector<char> done;
    std::vector<size_t> addedLevels;   // the candidates adding a discrete parent beside continuous ones
};

SideBySideScratch& scratch() {
    thread_local SideBySideScratch s;
    return s;
}

bool cachedDiscrete(const ScoringCache& cache, unsigned id) {
    return id < cache.codes.size() && (cache.codes[id] || cache.isPacked(id));
}
bool cachedContinuous(const ScoringCache& cache, const Node& node) {
    return node.nodeId < cache.values.size() && node.getCtsData() && cache.values[node.nodeId];
}
// Fits one group of members with the same covariate count k, base slot by
// base slot: sums side by side, each configuration solved as the fit of
// one set solves it, then the residual sums side by side.
void fitGroup(size_t k, uint64_t baseSlots, std::vector<CandidateFit>& candidates,
              SideBySideScratch& s) {
    const std::vector<size_t>& group = s.group;
    const size_t count = group.size();
    const size_t stride = 2 + 2 * k + k * k;
    const size_t dim = k + 1;
    const double* gy = s.values.data();
    s.sums.assign(count * kSlots * stride, 0.0);
    s.betas.assign(count * kSlots * dim, 0.0);
    s.rss.assign(count * kSlots, 0.0);
    s.matrix.resize(dim * dim);
    s.covariatesOf.resize(count * k);
    for (size_t g = 0; g < count; ++g) {
        const Member& member = s.members[group[g]];
        CandidateFit& fit = candidates[member.index];
        fit.counts.assign(fit.configurations + 1, 0);
        fit.variances.assign(fit.configurations + 1, 0.0);
        fit.residualSums.assign(fit.configurations + 1, 0.0);
        fit.covariates = k;
    }
    for (uint64_t b = 1; b <= baseSlots; ++b) {
        const size_t from = s.offsets[b], n = s.offsets[b + 1] - from;
        if (n == 0) continue;
        for (size_t g = 0; g < count; ++g) {
            const Member& member = s.members[group[g]];
            for (size_t j = 0; j < k; ++j) s.covariatesOf[g * k + j] = member.x[j] + from;
        }
        PassColumns in;
        in.n = n;
        in.y = gy + from;
        for (size_t g = 0; g < count;) {
            in.x = s.covariatesOf.data() + g * k;
            g += static_cast<size_t>(sumsOf(k, static_cast<int>(count - g), in, s.sums.data() + g * kSlots * stride, stride));
        }
        // (A continuous parent added: every individual at level 1.)
        for (size_t g = 0; g < count; ++g) s.sums[(g * kSlots + 1) * stride] = static_cast<double>(n);
        std::fill(s.betas.begin(), s.betas.end(), 0.0);
        for (size_t g = 0; g < count; ++g)
            for (size_t c = 1; c < kSlots; ++c) {
                const double* acc = s.sums.data() + (g * kSlots + c) * stride;
                if (acc[0] != 0) solveSlot(acc, k, s.matrix.data(), s.betas.data() + (g * kSlots + c) * dim);
            }
        for (size_t g = 0; g < count;) {
            in.x = s.covariatesOf.data() + g * k;
            g += static_cast<size_t>(residualsOf(k, static_cast<int>(count - g), in, s.betas.data() + g * kSlots * dim,
                                                 s.rss.data() + g * kSlots));
        }
        // Base slot b is the candidate's configuration b (its parent added is continuous).
        for (size_t g = 0; g < count; ++g) {
            CandidateFit& fit = candidates[s.members[group[g]].index];
            fit.counts[b] = static_cast<uint32_t>(n);
            fit.residualSums[b] = s.rss[g * kSlots + 1];
            fit.variances[b] = residualVariance(fit.counts[b], k, fit.residualSums[b]);
        }
    }
    for (size_t g = 0; g < count; ++g) candidates[s.members[group[g]].index].fitted = true;
}

}  // namespace

void fitSideBySide(const ScoringCache& cache, unsigned nodeId, const std::map<unsigned, Node*>& base,
                   std::vector<CandidateFit>& candidates, const CandidateFloor* floor) {
    for (CandidateFit& fit : candidates) fit.fitted = fit.pruned = false;
    const size_t n = cache.individuals;
    if (nodeId >= cache.values.size() || !cache.values[nodeId] || n == 0) return;
    // The shared parents: their configurations and covariates.
    uint64_t baseSlots = 1;
    std::vector<unsigned> baseCovariates;
    for (const auto& [id, parent] : base) {
        if (parent->isDiscrete) {
            if (!cachedDiscrete(cache, id)) return;
            baseSlots *= parent->getNumberOfLevels();
            if (baseSlots > CandidateFit::kMostConfigurations) return;
        } else {
            if (!cachedContinuous(cache, *parent)) return;
            baseCovariates.push_back(id);
        }
    }
    SideBySideScratch& s = scratch();
    s.members.clear();
    s.addedLevels.clear();
    for (size_t j = 0; j < candidates.size(); ++j) {
        const CandidateFit& fit = candidates[j];
        const Node* added = fit.added;
        if (!added || !fit.parents || base.count(added->nodeId)) continue;
        Member member;
        member.index = j;
        member.k = baseCovariates.size();
        if (added->isDiscrete) {
            if (!cachedDiscrete(cache, added->nodeId) || added->getNumberOfLevels() > 4 ||
                added->getNumberOfLevels() == 0)
                continue;
            // Fitted over the shared parents' table (level_candidate_fits.hpp).
            if (baseCovariates.size() <= CandidateFit::kMostCovariates &&
                baseSlots * added->getNumberOfLevels() <= CandidateFit::kMostConfigurations)
                s.addedLevels.push_back(j);
            continue;
        } else {
            // Without shared discrete parents the fit of one set needs no pass.
            if (baseSlots == 1 || !cachedContinuous(cache, *added)) continue;
            ++member.k;
        }
        if (member.k > CandidateFit::kMostCovariates) continue;
        candidates[j].configurations = static_cast<uint32_t>(baseSlots);
        s.members.push_back(std::move(member));
    }
    fitAddedLevels(cache, nodeId, base, candidates, s.addedLevels, floor);
    if (s.members.empty()) return;

    // Each individual's shared configuration (as the fit of one set numbers
    // the configurations of those parents), then the positions by shared
    // configuration, in individual order within each.
    const double* y = cache.values[nodeId];
    orderByConfiguration(cache, base, baseSlots, s.offsets, s.individualAt);
    const uint32_t* at = s.individualAt.empty() ? nullptr : s.individualAt.data();
    s.values.resize(n * (1 + baseCovariates.size()));
    if (at) {
        for (size_t p = 0; p < n; ++p) s.values[p] = y[at[p]];
        for (size_t j = 0; j < baseCovariates.size(); ++j) {
            const double* from = cache.values[baseCovariates[j]];
            double* to = s.values.data() + (j + 1) * n;
            for (size_t p = 0; p < n; ++p) to[p] = from[at[p]];
        }
    } else {
        std::copy(y, y + n, s.values.begin());
        for (size_t j = 0; j < baseCovariates.size(); ++j)
            std::copy(cache.values[baseCovariates[j]], cache.values[baseCovariates[j]] + n,
                      s.values.begin() + static_cast<std::ptrdiff_t>((j + 1) * n));
    }

    // Each member's covariates at the gathered positions.
    if (s.added.size() < s.members.size()) s.added.resize(s.members.size());
    for (size_t m = 0; m < s.members.size(); ++m) {
        Member& member = s.members[m];
        const Node* added = candidates[member.index].added;
        member.x.clear();
        const double* from = cache.values[added->nodeId];
        std::vector<double>& to = s.added[m];
        to.resize(n);
        for (size_t p = 0; p < n; ++p) to[p] = from[at ? at[p] : p];
        size_t j = 0;
        for (const auto& [id, parent] : *candidates[member.index].parents) {
            if (parent->isDiscrete) continue;
            if (id == added->nodeId) member.x.push_back(s.added[m].data());
            else member.x.push_back(s.values.data() + (1 + j++) * n);
        }
    }

    // Groups of the same covariate count, in the order of their first member.
    std::vector<char>& done = s.done;
    done.assign(s.members.size(), 0);
    for (size_t first = 0; first < s.members.size(); ++first) {
        if (done[first]) continue;
        s.group.clear();
        for (size_t j = first; j < s.members.size(); ++j)
            if (!done[j] && s.members[j].k == s.members[first].k) {
                s.group.push_back(j);
                done[j] = 1;
            }
        fitGroup(s.members[first].k, baseSlots, candidates, s);
    }
}

}  // namespace tarnwick

// The regression fit of continuous nodes: for every configuration of the
// discrete parents, least squares of the node on its continuous parents.
//
// One pass over the individuals accumulates, per configuration, n, the sums
// of y and of every covariate, and the cross-products; the normal equations
// of each configuration are then solved by Gauss-Jordan elimination in row
// order without pivoting, and a second pass sums the squared residuals.
// Nodes with many configurations gather each configuration's values first
// (regression_sums.hpp); every sum takes the same terms in the same order
// whichever way it is taken.
//
// During a search the same fit runs over the cache's compact columns of the
// included individuals; a node whose parents are all continuous is fitted
// from the cache's centred cross-products instead, with no pass at all.

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>

#include "data/data.hpp"
#include "nodes/configuration_count.hpp"
#include "nodes/cts_node.hpp"
#include "nodes/discrete_node.hpp"
#include "nodes/regression_sums.hpp"
#include "nodes/scoring_cache.hpp"
#include "stats/gauss_jordan.hpp"

namespace tarnwick {

namespace {

struct FitScratch {
    std::vector<double> sums;    // per configuration: n, sum y, sum x, sum xy, sum xx
    std::vector<double> matrix, rhs;
    std::vector<double> betas;   // per configuration: intercept, then coefficients
    std::vector<unsigned> covariateIds;
    std::vector<uint32_t> keys;  // the configurations that occur
    GatheredSlots gathered;
};

FitScratch& scratch() {
    thread_local FitScratch s;
    return s;
}

// The sums of the fit for up to four configurations and few covariates,
// with every accumulator of every configuration held apart: each
// individual adds its terms to the accumulators of its configuration and
// exactly 0.0 to the others (through a mask, so no branch depends on the
// data), so each sum takes the same additions in the same order as a walk
// that adds to its configuration only, and the results are the same to the
// last bit (a sum that starts at +0.0 never becomes -0.0, so adding +0.0
// changes nothing). Configuration 0 (left out) matches none. The lanes of a
// pair of doubles hold configurations 1 and 2, and 3 and 4.
#if defined(__SSE2__)
struct ConfigurationLanes {
    __m128d low, high;   // all-ones in the lanes of the configuration
    explicit ConfigurationLanes(uint32_t c)
        : low(_mm_castsi128_pd(_mm_cmpeq_epi32(_mm_set1_epi32(static_cast<int>(c)), _mm_set_epi32(2, 2, 1, 1)))),
          high(_mm_castsi128_pd(_mm_cmpeq_epi32(_mm_set1_epi32(static_cast<int>(c)), _mm_set_epi32(4, 4, 3, 3)))) {}
};

template <bool High>
struct LaneSums {
    __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
    void add(double v, const ConfigurationLanes& m) {
        const __m128d b = _mm_set1_pd(v);
        low = _mm_add_pd(low, _mm_and_pd(b, m.low));
        if constexpr (High) high = _mm_add_pd(high, _mm_and_pd(b, m.high));
    }
    // The sum of configuration c (1 .. 4).
    double of(int c) const {
        double lanes[4];
        _mm_storeu_pd(lanes, low);
        _mm_storeu_pd(lanes + 2, high);
        return lanes[c - 1];
    }
};

template <int C, int K>
void fixedSums(size_t n, const double* y, const double* const* x, const uint32_t* config, double* sums, size_t stride) {
    constexpr int Q = 1 + 2 * K + K * K;
    LaneSums<(C > 2)> acc[Q];
    uint32_t count[C + 1] = {};
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = config ? config[i] : 1;
        ++count[c < C + 1 ? c : 0];
        const ConfigurationLanes m(c);
        const double yi = y[i];
        acc[0].add(yi, m);
        for (int j = 0; j < K; ++j) {
            const double xj = x[j][i];
            acc[1 + j].add(xj, m);
            acc[1 + K + j].add(xj * yi, m);
            for (int l = j; l < K; ++l) acc[1 + 2 * K + j * K + l].add(xj * x[l][i], m);
        }
    }
    for (int cc = 1; cc <= C; ++cc) {
        double* out = sums + cc * stride;
        out[0] = count[cc];
        for (int q = 0; q < Q; ++q) out[1 + q] = acc[q].of(cc);
    }
}

template <int C, int K>
void fixedResiduals(size_t n, const double* y, const double* const* x, const uint32_t* config, const double* betas,
                    double* rss) {
    constexpr size_t dim = K + 1;
    LaneSums<(C > 2)> acc;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = config ? config[i] : 1;
        const double* beta = betas + (c < C + 1 ? c : 0) * dim;
        double residual = y[i] - beta[0];
        for (int j = 0; j < K; ++j) residual -= beta[j + 1] * x[j][i];
        acc.add(residual * residual, ConfigurationLanes(c));
    }
    for (int cc = 1; cc <= C; ++cc) rss[cc] = acc.of(cc);
}
#endif

using SumsKernel = void (*)(size_t, const double*, const double* const*, const uint32_t*, double*, size_t);
using ResidualsKernel = void (*)(size_t, const double*, const double* const*, const uint32_t*, const double*, double*);

template <int C>
bool pickKernels([[maybe_unused]] size_t k, [[maybe_unused]] SumsKernel& sums,
                 [[maybe_unused]] ResidualsKernel& residuals) {
#if !defined(__SSE2__)
    return false;
#else
    switch (k) {
    case 0: sums = fixedSums<C, 0>; residuals = fixedResiduals<C, 0>; return true;
    case 1: sums = fixedSums<C, 1>; residuals = fixedResiduals<C, 1>; return true;
    case 2: sums = fixedSums<C, 2>; residuals = fixedResiduals<C, 2>; return true;
    default: return false;
    }
#endif
}

// Kernels for the shapes a search scores most: a node with at most two
// continuous parents and one SNP (3 configurations) or another parent of
// few levels. With more configurations each individual's zeros cost more
// than the walk that adds to its own configuration only.
bool fixedKernels(uint64_t configurations, size_t k, SumsKernel& sums, ResidualsKernel& residuals) {
    switch (configurations) {
    case 1: return pickKernels<1>(k, sums, residuals);
    case 2: return pickKernels<2>(k, sums, residuals);
    case 3: return pickKernels<3>(k, sums, residuals);
    case 4: return pickKernels<4>(k, sums, residuals);
    default: return false;
    }
}

// out[i] = (or +=) the step of individual i's 2-bit field, for n individuals
// packed 32 to a word. Two individuals at a time on a little-endian
// machine: the steps of both fields of a 4-bit pair read from a table of
// 16, as one 64-bit word of two 32-bit halves.
template <bool Write>
void addPackedSteps(const uint64_t* words, size_t n, const uint32_t* step, uint32_t* out) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t pairs[16];
        for (unsigned f = 0; f < 16; ++f) pairs[f] = step[f & 3u] | (uint64_t{step[f >> 2]} << 32);
        for (size_t w = 0; i + 32 <= n; ++w) {
            uint64_t x = words[w];
            for (size_t end = i + 32; i < end; i += 2, x >>= 4) {
                uint64_t both = pairs[x & 15u];
                if constexpr (!Write) {
                    // Each half added on its own, modulo 2^32, as one at a time would.
                    uint64_t before;
                    std::memcpy(&before, out + i, sizeof before);
                    const uint32_t low = static_cast<uint32_t>(before) + static_cast<uint32_t>(both);
                    const uint32_t high = static_cast<uint32_t>(before >> 32) + static_cast<uint32_t>(both >> 32);
                    both = low | (uint64_t{high} << 32);
                }
                std::memcpy(out + i, &both, sizeof both);
            }
        }
    }
    for (; i < n; ++i) {
        const uint32_t s = step[(words[i / 32] >> (2 * (i % 32))) & 3u];
        out[i] = Write ? s : out[i] + s;
    }
}

// Up to this many configurations, with at most two covariates, the sums are
// taken walking the individuals; past it gathering each configuration's
// values first is faster.
constexpr uint64_t kWalkedConfigurations = 8;

}  // namespace

uint64_t CtsNode::fittableConfigurations() const {
    uint64_t configurations = 1;
    for (const auto& [id, parent] : parents)
        if (parent->isDiscrete &&
            !multiplyConfigurations(configurations, parent->getNumberOfLevels(), kMaxIndexedConfigurations))
            return 0;
    return configurations;
}

// A fit refused for too many configurations: nothing fitted, nothing to walk.
void CtsNode::refuseFit() {
    tooManyConfigurations = true;
    resetFitColumns(0, nullptr, nullptr);
    std::vector<uint32_t>().swap(fitKeys);
    std::vector<uint32_t>().swap(fitCounts);
    std::vector<double>().swap(fitResidualSums);
    std::vector<RegressionParameters*>().swap(fitRecords);
}

// Empties the record of what a fit reads, keeping the storage for the next fit.
void CtsNode::resetFitColumns(size_t n, const double* y, const uint32_t* configuration) {
    fitColumns.n = n;
    fitColumns.y = y;
    fitColumns.x.clear();
    fitColumns.configuration = configuration;
    fitColumns.slot = nullptr;
}

void CtsNode::fitParameters() {
    clearParameters();
    if (fittableConfigurations() == 0) {
        refuseFit();
        return;
    }
    const size_t n = data->values.size();

    // Discrete parents give the configuration; continuous parents are covariates.
    resetFitColumns(n, data->values.data(), nullptr);
    uint64_t configurations = 1;
    individualConfigurations.assign(n, 1);
    for (const auto& [id, parent] : parents) {
        if (parent->isDiscrete) {
            const uint64_t stride = configurations;
            static_cast<DiscreteNode*>(parent)->data->values.visit([&](auto codes) {
                const size_t m = std::min(n, codes.size());
                for (size_t i = 0; i < m; ++i) {
                    uint32_t& c = individualConfigurations[i];
                    c = (codes[i] == 0 || c == 0) ? 0 : static_cast<uint32_t>(c + stride * (codes[i] - 1));
                }
            });
            configurations *= parent->getNumberOfLevels();
        } else if (CtsData* x = parent->getCtsData()) {
            fitColumns.x.push_back(x->values.data());
        }
    }
    if (const BitVector* excluded = excludedIndividuals) {
        const auto& words = excluded->words();
        for (size_t w = 0; w < words.size(); ++w)
            for (uint64_t bits = words[w]; bits; bits &= bits - 1) {
                size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
                if (i < n) individualConfigurations[i] = 0;
            }
    }
    fitColumns.configuration = individualConfigurations.data();
    fitFromColumns(configurations);
}

bool CtsNode::fitFromCache(const ScoringCache& cache) {
    if (nodeId >= cache.values.size() || !cache.values[nodeId] || !cache.isFor(excludedIndividuals, excludedGeneration))
        return false;
    bool discreteParents = false;
    for (const auto& [id, parent] : parents) {
        if (id >= cache.values.size()) return false;
        if (parent->isDiscrete) {
            if (!cache.codes[id] && !cache.isPacked(id)) return false;
            discreteParents = true;
        } else if (parent->getCtsData()) {
            if (!cache.values[id]) return false;
        } else {
            return false;
        }
    }
    clearParameters();
    if (!discreteParents && fitFromCrossProducts(cache)) return true;
    if (fittableConfigurations() == 0) {
        refuseFit();
        return true;
    }

    const size_t n = cache.individuals;
    resetFitColumns(n, cache.values[nodeId], nullptr);
    uint64_t configurations = 1;
    // The first discrete parent writes each individual's configuration, the
    // others add their steps to it.
    cacheConfigurations.resize(n);
    uint32_t* out = cacheConfigurations.data();
    bool first = true;
    for (const auto& [id, parent] : parents) {
        if (parent->isDiscrete) {
            const uint32_t stride = static_cast<uint32_t>(configurations);
            if (const uint8_t* codes = cache.codes[id]) {
                if (first)
                    for (size_t i = 0; i < n; ++i) out[i] = 1u + stride * (codes[i] - 1u);
                else
                    for (size_t i = 0; i < n; ++i) out[i] += stride * (codes[i] - 1u);
            } else {
                // A SNP: the step of each 2-bit field, 32 individuals a word.
                const ScoringCache::PackedColumn& column = cache.packed[id];
                uint32_t step[4];
                for (unsigned f = 0; f < 4; ++f) step[f] = (first ? 1u : 0u) + stride * (column.fieldCodes[f] - 1u);
                if (first) addPackedSteps<true>(column.words, n, step, out);
                else addPackedSteps<false>(column.words, n, step, out);
            }
            first = false;
            configurations *= parent->getNumberOfLevels();
        } else {
            fitColumns.x.push_back(cache.values[id]);
        }
    }
    if (first) std::fill(cacheConfigurations.begin(), cacheConfigurations.end(), 1u);
    fitColumns.configuration = cacheConfigurations.data();
    fitFromColumns(configurations);
    return true;
}

// A node with only continuous parents and a single configuration: the
// normal equations come from the means and centred cross-products, the
// residual sum of squares from the centred form
//   RSS = Cyy - 2 b'Cxy + b'Cxx b + n (mean y - a - b' mean x)^2
// with a and b the fitted intercept and slopes. A nearly exact fit, where
// that difference loses its digits, is refitted from the columns.
bool CtsNode::fitFromCrossProducts(const ScoringCache& cache) {
    if (!cache.hasCross(nodeId)) return false;
    FitScratch& s = scratch();
    std::vector<unsigned>& covariates = s.covariateIds;
    covariates.clear();
    for (const auto& [id, parent] : parents) {
        if (!cache.hasCross(id)) return false;
        covariates.push_back(id);
    }
    const size_t k = covariates.size();
    const size_t dim = k + 1;
    const double n = static_cast<double>(cache.individuals);
    s.matrix.assign(dim * dim, 0.0);
    s.rhs.assign(dim, 0.0);
    double* a = s.matrix.data();
    const double meanY = cache.mean(nodeId);
    a[0] = n;
    s.rhs[0] = n * meanY;
    for (size_t j = 0; j < k; ++j) {
        const double mj = cache.mean(covariates[j]);
        a[j + 1] = a[(j + 1) * dim] = n * mj;
        s.rhs[j + 1] = cache.centredProduct(covariates[j], nodeId) + n * mj * meanY;
        for (size_t l = j; l < k; ++l) {
            const double sum = cache.centredProduct(covariates[j], covariates[l]) + n * mj * cache.mean(covariates[l]);
            a[(j + 1) * dim + l + 1] = a[(l + 1) * dim + j + 1] = sum;
        }
    }
    gaussJordan(a, dim, s.rhs.data(), 1);
    const double* beta = s.rhs.data();

    const double cyy = cache.centredProduct(nodeId, nodeId);
    double rss = cyy;
    double shift = meanY - beta[0];
    for (size_t j = 0; j < k; ++j) {
        rss -= 2 * beta[j + 1] * cache.centredProduct(covariates[j], nodeId);
        shift -= beta[j + 1] * cache.mean(covariates[j]);
        for (size_t l = 0; l < k; ++l)
            rss += beta[j + 1] * beta[l + 1] * cache.centredProduct(covariates[j], covariates[l]);
    }
    rss += n * shift * shift;
    if (!std::isfinite(rss) || !(rss > 1e-9 * cyy)) return false;

    RegressionParameters* record = newParameters();
    record->intercept = beta[0];
    for (size_t j = 0; j < k; ++j) record->coefficients[covariates[j]] = beta[j + 1];
    record->mean = meanY;
    record->variance = residualVariance(n, k, rss);
    record->standardDeviation = std::sqrt(record->variance);
    parameters[1] = record;
    fitKeys.assign({0, 1});
    fitCounts.assign({0, static_cast<uint32_t>(cache.individuals)});
    fitResidualSums.assign({0.0, rss});
    fitRecords.assign({nullptr, record});
    fittedConfigurations = 1;
    resetFitColumns(cache.individuals, cache.values[nodeId], nullptr);
    for (unsigned id : covariates) fitColumns.x.push_back(cache.values[id]);
    fitCurrent = true;
    return true;
}

namespace {

// The record of one configuration from its sums (layout as in
// fitFromColumns); the betas are left in rhs.
void solveConfiguration(const double* acc, size_t k, FitScratch& s, RegressionParameters& record) {
    solveSlot(acc, k, s.matrix.data(), s.rhs.data());
    record.intercept = s.rhs[0];
    for (size_t j = 0; j < k; ++j) record.coefficients[s.covariateIds[j]] = s.rhs[1 + j];
    record.mean = acc[1] / acc[0];
}

}  // namespace

void CtsNode::fitFromColumns(uint64_t configurations) {
    const size_t n = fitColumns.n;
    const double* y = fitColumns.y;
    const std::vector<const double*>& x = fitColumns.x;
    const uint32_t* config = fitColumns.configuration;
    const size_t k = x.size();
    const size_t dim = k + 1;
    FitScratch& s = scratch();
    s.covariateIds.clear();
    for (const auto& [id, parent] : parents)
        if (!parent->isDiscrete && parent->getCtsData()) s.covariateIds.push_back(id);

    // Layout per slot: [n, sum y, sum x_j (k), sum x_j y (k), sum x_j x_l (k*k)].
    const size_t stride = 2 + 2 * k + k * k;
    // The slots of the tables: the configurations themselves while there are
    // no more of them than individuals; otherwise only the configurations
    // that occur, numbered in increasing order, so that the tables never
    // outgrow the individuals. Either way every configuration's sums take
    // the same additions in the same order.
    uint64_t slots = configurations;
    const uint32_t* slot = config;
    fitColumns.slot = nullptr;
    fitKeys.clear();
    try {
        if (config && configurations > std::max<uint64_t>(n, 64)) {
            std::vector<uint32_t>& keys = s.keys;
            keys.clear();
            for (size_t i = 0; i < n; ++i)
                if (config[i]) keys.push_back(config[i]);
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            fitSlotColumn.resize(n);
            for (size_t i = 0; i < n; ++i)
                fitSlotColumn[i] = config[i] ? static_cast<uint32_t>(std::lower_bound(keys.begin(), keys.end(), config[i]) -
                                                                     keys.begin() + 1)
                                             : 0;
            slots = keys.size();
            slot = fitSlotColumn.data();
            fitColumns.slot = slot;
            fitKeys.reserve(slots + 1);
            fitKeys.push_back(0);
            fitKeys.insert(fitKeys.end(), keys.begin(), keys.end());
        } else {
            fitKeys.resize(slots + 1);
            for (uint64_t c = 0; c <= slots; ++c) fitKeys[c] = static_cast<uint32_t>(c);
        }
        s.sums.assign((slots + 1) * stride, 0.0);
        fitCounts.assign(slots + 1, 0);
        fitResidualSums.assign(slots + 1, 0.0);
        fitRecords.assign(slots + 1, nullptr);
        s.betas.assign((slots + 1) * dim, 0.0);
    } catch (const std::bad_alloc&) {
        std::vector<double>().swap(s.sums);
        std::vector<double>().swap(s.betas);
        refuseFit();
        return;
    }
    SumsKernel fixedSumsKernel = nullptr;
    ResidualsKernel fixedResidualsKernel = nullptr;
    const bool fixed = slot == config && fixedKernels(slots, k, fixedSumsKernel, fixedResidualsKernel);
    // Few configurations: each individual adds to its own (the fixed
    // kernels for the shapes they cover); many, or only one: the values are
    // gathered by configuration first and summed in registers.
    const bool walk = !fixed && slot && slot == config && slots <= kWalkedConfigurations && k <= 2;
    GatheredSlots& g = s.gathered;
    if (fixed) {
        fixedSumsKernel(n, y, x.data(), config, s.sums.data(), stride);
    } else if (walk) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t c = slot[i];
            if (c == 0) continue;
            double* acc = &s.sums[c * stride];
            acc[0] += 1;
            addToSums(acc, k, y[i], x.data(), i);
        }
    } else {
        if (slot) gatherSlots(n, y, x.data(), k, slot, slots, g);
        else singleSlot(n, y, x.data(), k, g);
        allSlotSums(g, slots, k, s.sums.data(), stride);
    }

    s.matrix.resize(dim * dim);
    s.rhs.resize(dim);
    uint64_t occupied = 0;
    for (uint64_t c = 1; c <= slots; ++c) {
        const double* acc = &s.sums[c * stride];
        if (acc[0] == 0) continue;
        ++occupied;
        RegressionParameters* record = newParameters();
        solveConfiguration(acc, k, s, *record);
        std::copy(s.rhs.begin(), s.rhs.end(), s.betas.begin() + static_cast<std::ptrdiff_t>(c * dim));
        fitRecords[c] = record;
        fitCounts[c] = static_cast<uint32_t>(acc[0]);
        parameters[fitKeys[c]] = record;
    }

    // Residual sums of squares, in individual order.
    double* rss = fitResidualSums.data();
    if (fixed) {
        fixedResidualsKernel(n, y, x.data(), config, s.betas.data(), rss);
    } else if (walk) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t c = slot[i];
            if (c == 0) continue;
            const double residual = residualOf(y[i], k, x.data(), i, &s.betas[c * dim]);
            rss[c] += residual * residual;
        }
    } else {
        allSlotResiduals(g, slots, k, s.betas.data(), rss);
    }
    for (uint64_t c = 1; c <= slots; ++c) {
        if (!fitRecords[c]) continue;
        RegressionParameters& r = *fitRecords[c];
        r.variance = residualVariance(fitCounts[c], k, fitResidualSums[c]);
        r.standardDeviation = std::sqrt(r.variance);
    }

    // The configurations no individual has: the fit of empty sums, the same
    // for all of them.
    fittedConfigurations = configurations;
    if (occupied < configurations) {
        std::fill(s.sums.begin(), s.sums.begin() + static_cast<std::ptrdiff_t>(stride), 0.0);
        unoccupied.coefficients.clear();
        solveConfiguration(s.sums.data(), k, s, unoccupied);
        // Slot 0 is never summed: no individuals, no residuals.
        unoccupied.variance = residualVariance(fitCounts[0], k, fitResidualSums[0]);
        unoccupied.standardDeviation = std::sqrt(unoccupied.variance);
        hasUnoccupied = true;
        if (recordsForEveryConfiguration())
            for (uint64_t c = 1; c <= configurations; ++c) {
                auto [it, added] = parameters.try_emplace(static_cast<unsigned>(c), nullptr);
                if (!added) continue;
                it->second = newParameters();
                *it->second = unoccupied;
            }
    }
    fitCurrent = true;
}

}  // namespace tarnwick

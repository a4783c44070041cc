// The regression fit of continuous nodes: for every configuration of the
// discrete parents, least squares of the node on its continuous parents.
//
// One pass over the individuals accumulates, per configuration, n, the sums
// of y and of every covariate, and the cross-products; the normal equations
// of each configuration are then solved by Gauss-Jordan elimination in row
// order without pivoting, and a second pass sums the squared residuals.
//
// During a search the same fit runs over the cache's compact columns of the
// included individuals; a node whose parents are all continuous is fitted
// from the cache's centred cross-products instead, with no pass at all.

#include <algorithm>
#include <cmath>

#include "data/data.hpp"
#include "models/bnlearn/scoring_cache.hpp"
#include "nodes/cts_node.hpp"
#include "nodes/discrete_node.hpp"
#include "stats/gauss_jordan.hpp"

namespace tarnwick {

namespace {

struct FitScratch {
    std::vector<double> sums;    // per configuration: n, sum y, sum x, sum xy, sum xx
    std::vector<double> matrix, rhs;
    std::vector<double> betas;   // per configuration: intercept, then coefficients
    std::vector<unsigned> covariateIds;
};

FitScratch& scratch() {
    thread_local FitScratch s;
    return s;
}

// d > 0: RSS / d; d = 0: 0; d < 0: RSS / n, with d = n - k - 1.
double residualVariance(double count, size_t k, double rss) {
    const double d = count - static_cast<double>(k) - 1;
    return d > 0 ? rss / d : d == 0 ? 0.0 : rss / count;
}

}  // namespace

// Empties the record of what a fit reads, keeping the storage for the next fit.
void CtsNode::resetFitColumns(size_t n, const double* y, const uint32_t* configuration) {
    fitColumns.n = n;
    fitColumns.y = y;
    fitColumns.x.clear();
    fitColumns.configuration = configuration;
}

void CtsNode::fitParameters() {
    clearParameters();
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
    if (nodeId >= cache.values.size() || !cache.values[nodeId] || excludedIndividuals != cache.excluded) return false;
    bool discreteParents = false;
    for (const auto& [id, parent] : parents) {
        if (id >= cache.values.size()) return false;
        if (parent->isDiscrete) {
            if (!cache.codes[id]) return false;
            discreteParents = true;
        } else if (parent->getCtsData()) {
            if (!cache.values[id]) return false;
        } else {
            return false;
        }
    }
    clearParameters();
    if (!discreteParents && fitFromCrossProducts(cache)) return true;

    const size_t n = cache.individuals;
    resetFitColumns(n, cache.values[nodeId], nullptr);
    uint64_t configurations = 1;
    cacheConfigurations.assign(n, 1);
    for (const auto& [id, parent] : parents) {
        if (parent->isDiscrete) {
            const uint8_t* codes = cache.codes[id];
            const uint32_t stride = static_cast<uint32_t>(configurations);
            for (size_t i = 0; i < n; ++i) cacheConfigurations[i] += stride * (codes[i] - 1u);
            configurations *= parent->getNumberOfLevels();
        } else {
            fitColumns.x.push_back(cache.values[id]);
        }
    }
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
    fitCounts.assign(2, 0);
    fitResidualSums.assign(2, 0.0);
    fitCounts[1] = static_cast<uint32_t>(cache.individuals);
    fitResidualSums[1] = rss;
    resetFitColumns(cache.individuals, cache.values[nodeId], nullptr);
    for (unsigned id : covariates) fitColumns.x.push_back(cache.values[id]);
    fitCurrent = true;
    return true;
}

void CtsNode::fitFromColumns(uint64_t configurations) {
    const size_t n = fitColumns.n;
    const double* y = fitColumns.y;
    const std::vector<const double*>& x = fitColumns.x;
    const uint32_t* config = fitColumns.configuration;
    const size_t k = x.size();
    const size_t dim = k + 1;
    FitScratch& s = scratch();

    // Layout per configuration: [n, sum y, sum x_j (k), sum x_j y (k), sum x_j x_l (k*k)].
    const size_t stride = 2 + 2 * k + k * k;
    s.sums.assign((configurations + 1) * stride, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = config ? config[i] : 1;
        if (c == 0) continue;
        double* acc = &s.sums[c * stride];
        const double yi = y[i];
        acc[0] += 1;
        acc[1] += yi;
        double* sx = acc + 2;
        double* sxy = sx + k;
        double* sxx = sxy + k;
        for (size_t j = 0; j < k; ++j) {
            const double xj = x[j][i];
            sx[j] += xj;
            sxy[j] += xj * yi;
            double* row = sxx + j * k;
            for (size_t l = j; l < k; ++l) row[l] += xj * x[l][i];
        }
    }

    fitCounts.assign(configurations + 1, 0);
    fitResidualSums.assign(configurations + 1, 0.0);
    std::vector<RegressionParameters*> records(configurations + 1, nullptr);
    s.betas.assign((configurations + 1) * dim, 0.0);
    s.matrix.resize(dim * dim);
    s.rhs.resize(dim);
    for (uint64_t c = 1; c <= configurations; ++c) {
        const double* acc = &s.sums[c * stride];
        const double count = acc[0];
        const double* sx = acc + 2;
        const double* sxy = sx + k;
        const double* sxx = sxy + k;
        double* a = s.matrix.data();
        a[0] = count;
        s.rhs[0] = acc[1];
        for (size_t j = 0; j < k; ++j) {
            a[j + 1] = a[(j + 1) * dim] = sx[j];
            s.rhs[j + 1] = sxy[j];
            for (size_t l = j; l < k; ++l) a[(j + 1) * dim + l + 1] = a[(l + 1) * dim + j + 1] = sxx[j * k + l];
        }
        gaussJordan(a, dim, s.rhs.data(), 1);
        std::copy(s.rhs.begin(), s.rhs.end(), s.betas.begin() + static_cast<std::ptrdiff_t>(c * dim));

        RegressionParameters* record = newParameters();
        record->intercept = s.rhs[0];
        size_t j = 0;
        for (const auto& [id, parent] : parents)
            if (!parent->isDiscrete && parent->getCtsData()) record->coefficients[id] = s.rhs[1 + j++];
        record->mean = acc[1] / count;
        records[c] = record;
        fitCounts[c] = static_cast<uint32_t>(count);
        parameters[static_cast<unsigned>(c)] = record;
    }

    // Residual sums of squares, in individual order.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = config ? config[i] : 1;
        if (c == 0) continue;
        const double* beta = &s.betas[c * dim];
        double residual = y[i] - beta[0];
        for (size_t j = 0; j < k; ++j) residual -= beta[j + 1] * x[j][i];
        fitResidualSums[c] += residual * residual;
    }
    for (uint64_t c = 1; c <= configurations; ++c) {
        RegressionParameters& r = *records[c];
        r.variance = residualVariance(fitCounts[c], k, fitResidualSums[c]);
        r.standardDeviation = std::sqrt(r.variance);
    }
    fitCurrent = true;
}

}  // namespace tarnwick

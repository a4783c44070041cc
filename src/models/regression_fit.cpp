// The regression fit of continuous nodes: for every configuration of the
// discrete parents, least squares of the node on its continuous parents.
//
// One pass over the individuals accumulates, per configuration, n, the sums
// of y and of every covariate, and the cross-products; the normal equations
// of each configuration are then solved by Gauss-Jordan elimination in row
// order without pivoting, and a second pass sums the squared residuals.
// Sums run in individual order within each configuration.

#include <algorithm>
#include <cmath>

#include "data/data.hpp"
#include "models/gauss_jordan.hpp"
#include "nodes/cts_node.hpp"
#include "nodes/discrete_node.hpp"

namespace tarnwick {

namespace {

struct FitScratch {
    std::vector<double> sums;        // per configuration: n, sum y, sum x, sum xy, sum xx
    std::vector<double> matrix, rhs;
    std::vector<double> betas;       // per configuration: intercept, then coefficients
    std::vector<const double*> covariates;
};

FitScratch& scratch() {
    static FitScratch s;
    return s;
}

}  // namespace

void CtsNode::fitParameters() {
    clearParameters();
    const size_t n = data->values.size();
    const BitVector* excluded = excludedIndividuals;

    // Discrete parents give the configuration; continuous parents are covariates.
    FitScratch& s = scratch();
    s.covariates.clear();
    uint64_t configurations = 1;
    individualConfigurations.assign(n, 1);
    for (const auto& [id, parent] : parents) {
        if (parent->isDiscrete) {
            const uint64_t stride = configurations;
            static_cast<DiscreteNode*>(parent)->data->values.visit([&](auto codes) {
                const size_t m = std::min(n, codes.size());
                for (size_t i = 0; i < m; ++i)
                    individualConfigurations[i] = codes[i] == 0 ? 0
                                                  : individualConfigurations[i] == 0
                                                      ? 0
                                                      : static_cast<uint32_t>(individualConfigurations[i] +
                                                                              stride * (codes[i] - 1));
            });
            configurations *= parent->getNumberOfLevels();
        } else if (CtsData* x = parent->getCtsData()) {
            s.covariates.push_back(x->values.data());
        }
    }
    if (excluded) {
        const auto& words = excluded->words();
        for (size_t w = 0; w < words.size(); ++w)
            for (uint64_t bits = words[w]; bits; bits &= bits - 1) {
                size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
                if (i < n) individualConfigurations[i] = 0;
            }
    }

    const size_t k = s.covariates.size();
    const size_t dim = k + 1;
    // Layout per configuration: [n, sum y, sum x_j (k), sum x_j y (k), sum x_j x_l (k*k)].
    const size_t stride = 2 + 2 * k + k * k;
    s.sums.assign((configurations + 1) * stride, 0.0);
    const double* y = data->values.data();
    const uint32_t* config = individualConfigurations.data();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = config[i];
        if (c == 0) continue;
        double* acc = &s.sums[c * stride];
        const double yi = y[i];
        acc[0] += 1;
        acc[1] += yi;
        double* sx = acc + 2;
        double* sxy = sx + k;
        double* sxx = sxy + k;
        for (size_t j = 0; j < k; ++j) {
            const double xj = s.covariates[j][i];
            sx[j] += xj;
            sxy[j] += xj * yi;
            double* row = sxx + j * k;
            for (size_t l = j; l < k; ++l) row[l] += xj * s.covariates[l][i];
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
        const uint32_t c = config[i];
        if (c == 0) continue;
        const double* beta = &s.betas[c * dim];
        double residual = y[i] - beta[0];
        for (size_t j = 0; j < k; ++j) residual -= beta[j + 1] * s.covariates[j][i];
        fitResidualSums[c] += residual * residual;
    }
    for (uint64_t c = 1; c <= configurations; ++c) {
        RegressionParameters& r = *records[c];
        const double count = fitCounts[c];
        const double rss = fitResidualSums[c];
        const double d = count - static_cast<double>(k) - 1;
        r.variance = d > 0 ? rss / d : d == 0 ? 0.0 : rss / count;
        r.standardDeviation = std::sqrt(r.variance);
    }
    fitCurrent = true;
}

}  // namespace tarnwick

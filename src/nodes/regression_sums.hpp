#pragma once
// The sums of a regression fit, configuration by configuration, with each
// configuration's values gathered first.
//
// The individuals of each slot (a configuration of the discrete parents)
// are copied into a slot-major buffer in individual order; each slot's
// sums and residual sum of squares are then taken over its own values with
// the accumulators in registers, two slots side by side so that their
// additions overlap. Every sum receives exactly the terms, in exactly the
// order, of a walk over the individuals that adds each individual to its
// own slot, so the results are the same to the last bit.
//
// Sums of a slot, layout: [n, sum y, sum x_j (k), sum x_j y (k), sum x_j x_l
// (k*k, entries l >= j)].

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stats/gauss_jordan.hpp"

namespace tarnwick {

// The residual variance of a fit of `count` individuals on k covariates:
// d > 0: RSS / d; d = 0: 0; d < 0: RSS / n, with d = n - k - 1.
inline double residualVariance(double count, size_t k, double rss) {
    const double d = count - static_cast<double>(k) - 1;
    return d > 0 ? rss / d : d == 0 ? 0.0 : rss / count;
}

// The intercept and coefficients of one slot from its sums (layout below),
// into beta (k + 1 values); a (dim x dim) is scratch.
inline void solveSlot(const double* acc, size_t k, double* a, double* beta) {
    const size_t dim = k + 1;
    const double* sx = acc + 2;
    const double* sxy = sx + k;
    const double* sxx = sxy + k;
    a[0] = acc[0];
    beta[0] = acc[1];
    for (size_t j = 0; j < k; ++j) {
        a[j + 1] = a[(j + 1) * dim] = sx[j];
        beta[j + 1] = sxy[j];
        for (size_t l = j; l < k; ++l) a[(j + 1) * dim + l + 1] = a[(l + 1) * dim + j + 1] = sxx[j * k + l];
    }
    gaussJordan(a, dim, beta, 1);
}

struct GatheredSlots {
    // offsets[s] .. offsets[s + 1]: the positions of slot s (0 = left out).
    std::vector<uint32_t> offsets, cursor, positions;
    // The values by position: the response and each covariate.
    const double* y = nullptr;
    std::vector<const double*> x;
    // The storage of gathered values (slot-major; k + 1 blocks of n).
    std::vector<double> values;
};

// All n individuals in one slot, read where they are.
inline void singleSlot(size_t n, const double* y, const double* const* x, size_t k, GatheredSlots& g) {
    g.offsets.assign({0, 0, static_cast<uint32_t>(n)});
    g.y = y;
    g.x.assign(x, x + k);
}

namespace regression_sums {

// Room for the values gathered: k + 1 blocks of n.
inline void prepareValues(size_t n, size_t k, GatheredSlots& g) {
    g.values.resize(n * (k + 1));
    g.y = g.values.data();
    g.x.resize(k);
    for (size_t j = 0; j < k; ++j) g.x[j] = g.values.data() + (j + 1) * n;
}

}  // namespace regression_sums

// Gathers the n individuals by slot (1 .. slots; 0 = left out).
inline void gatherSlots(size_t n, const double* y, const double* const* x, size_t k, const uint32_t* slot,
                        uint64_t slots, GatheredSlots& g) {
    g.offsets.assign(slots + 2, 0);
    for (size_t i = 0; i < n; ++i) ++g.offsets[slot[i] + 1];
    for (uint64_t s = 1; s <= slots + 1; ++s) g.offsets[s] += g.offsets[s - 1];
    g.cursor.assign(g.offsets.begin(), g.offsets.end() - 1);
    regression_sums::prepareValues(n, k, g);
    double* gy = g.values.data();
    // Each individual's position first, then the copies, which wait for nothing.
    uint32_t* cursor = g.cursor.data();
    g.positions.resize(n);
    uint32_t* position = g.positions.data();
    for (size_t i = 0; i < n; ++i) position[i] = cursor[slot[i]]++;
    for (size_t i = 0; i < n; ++i) gy[position[i]] = y[i];
    for (size_t j = 0; j < k; ++j) {
        double* column = gy + (j + 1) * n;
        const double* from = x[j];
        for (size_t i = 0; i < n; ++i) column[position[i]] = from[i];
    }
}

namespace regression_sums {

// The accumulators of one slot with K covariates.
template <int K>
struct Accumulators {
    static constexpr int kx = K > 0 ? K : 1;
    double sy = 0, sx[kx] = {}, sxy[kx] = {}, sxx[kx * kx] = {};
    void add(const double* y, const double* const* x, size_t p) {
        const double yi = y[p];
        sy += yi;
        for (int j = 0; j < K; ++j) {
            const double xj = x[j][p];
            sx[j] += xj;
            sxy[j] += xj * yi;
            for (int l = j; l < K; ++l) sxx[j * K + l] += xj * x[l][p];
        }
    }
    void store(double count, double* out) const {
        out[0] = count;
        out[1] = sy;
        for (int j = 0; j < K; ++j) {
            out[2 + j] = sx[j];
            out[2 + K + j] = sxy[j];
            for (int l = j; l < K; ++l) out[2 + 2 * K + j * K + l] = sxx[j * K + l];
        }
    }
};

template <int K>
struct Residuals {
    double rss = 0;
    void add(const double* y, const double* const* x, size_t p, const double* beta) {
        double residual = y[p] - beta[0];
        for (int j = 0; j < K; ++j) residual -= beta[j + 1] * x[j][p];
        rss += residual * residual;
    }
};

// Runs `step(a, p)` over the positions of slot a and `step(b, p)` over
// those of slot b, side by side while both have some.
template <class StepA, class StepB>
inline void sideBySide(const GatheredSlots& g, uint64_t a, uint64_t b, StepA&& stepA, StepB&& stepB) {
    size_t pa = g.offsets[a], ea = g.offsets[a + 1];
    size_t pb = g.offsets[b], eb = g.offsets[b + 1];
    for (; pa < ea && pb < eb; ++pa, ++pb) {
        stepA(pa);
        stepB(pb);
    }
    for (; pa < ea; ++pa) stepA(pa);
    for (; pb < eb; ++pb) stepB(pb);
}

}  // namespace regression_sums

// The sums of every slot 1 .. slots into sums (stride doubles a slot).
template <int K>
void slotSums(const GatheredSlots& g, uint64_t slots, double* sums, size_t stride) {
    using A = regression_sums::Accumulators<K>;
    const double* y = g.y;
    const double* const* x = g.x.data();
    for (uint64_t a = 1; a <= slots; a += 2) {
        const uint64_t b = a + 1 <= slots ? a + 1 : 0;   // slot 0's values are never summed
        A sa, sb;
        if (b) {
            regression_sums::sideBySide(
                g, a, b, [&](size_t p) { sa.add(y, x, p); }, [&](size_t p) { sb.add(y, x, p); });
            sb.store(g.offsets[b + 1] - g.offsets[b], sums + b * stride);
        } else {
            for (size_t p = g.offsets[a]; p < g.offsets[a + 1]; ++p) sa.add(y, x, p);
        }
        sa.store(g.offsets[a + 1] - g.offsets[a], sums + a * stride);
    }
}

// The residual sum of squares of every slot 1 .. slots, from its betas
// (dim = K + 1 a slot).
template <int K>
void slotResiduals(const GatheredSlots& g, uint64_t slots, const double* betas, double* rss) {
    using R = regression_sums::Residuals<K>;
    constexpr size_t dim = K + 1;
    const double* y = g.y;
    const double* const* x = g.x.data();
    for (uint64_t a = 1; a <= slots; a += 2) {
        const uint64_t b = a + 1 <= slots ? a + 1 : 0;
        R ra, rb;
        const double* betaA = betas + a * dim;
        if (b) {
            const double* betaB = betas + b * dim;
            regression_sums::sideBySide(
                g, a, b, [&](size_t p) { ra.add(y, x, p, betaA); }, [&](size_t p) { rb.add(y, x, p, betaB); });
            rss[b] = rb.rss;
        } else {
            for (size_t p = g.offsets[a]; p < g.offsets[a + 1]; ++p) ra.add(y, x, p, betaA);
        }
        rss[a] = ra.rss;
    }
}

// One individual's terms added to the sums of its slot (any number k of
// covariates; the count acc[0] is the caller's).
inline void addToSums(double* acc, size_t k, double yi, const double* const* x, size_t p) {
    acc[1] += yi;
    double* sx = acc + 2;
    double* sxy = sx + k;
    double* sxx = sxy + k;
    for (size_t j = 0; j < k; ++j) {
        const double xj = x[j][p];
        sx[j] += xj;
        sxy[j] += xj * yi;
        double* row = sxx + j * k;
        for (size_t l = j; l < k; ++l) row[l] += xj * x[l][p];
    }
}

// One individual's residual under its slot's betas.
inline double residualOf(double yi, size_t k, const double* const* x, size_t p, const double* beta) {
    double residual = yi - beta[0];
    for (size_t j = 0; j < k; ++j) residual -= beta[j + 1] * x[j][p];
    return residual;
}

// The same for any number k of covariates, one slot at a time, the sums
// kept in the table.
inline void slotSumsAny(const GatheredSlots& g, uint64_t slots, size_t k, double* sums, size_t stride) {
    for (uint64_t s = 1; s <= slots; ++s) {
        double* acc = sums + s * stride;
        acc[0] = g.offsets[s + 1] - g.offsets[s];
        for (size_t p = g.offsets[s]; p < g.offsets[s + 1]; ++p) addToSums(acc, k, g.y[p], g.x.data(), p);
    }
}

inline void slotResidualsAny(const GatheredSlots& g, uint64_t slots, size_t k, const double* betas, double* rss) {
    for (uint64_t s = 1; s <= slots; ++s) {
        const double* beta = betas + s * (k + 1);
        double sum = 0;
        for (size_t p = g.offsets[s]; p < g.offsets[s + 1]; ++p) {
            const double residual = residualOf(g.y[p], k, g.x.data(), p, beta);
            sum += residual * residual;
        }
        rss[s] = sum;
    }
}

// The sums, then (once the betas are known) the residual sums of squares
// of every slot, with the accumulators in registers for up to 3 covariates.
inline void allSlotSums(const GatheredSlots& g, uint64_t slots, size_t k, double* sums, size_t stride) {
    switch (k) {
    case 0: slotSums<0>(g, slots, sums, stride); break;
    case 1: slotSums<1>(g, slots, sums, stride); break;
    case 2: slotSums<2>(g, slots, sums, stride); break;
    case 3: slotSums<3>(g, slots, sums, stride); break;
    default: slotSumsAny(g, slots, k, sums, stride); break;
    }
}

inline void allSlotResiduals(const GatheredSlots& g, uint64_t slots, size_t k, const double* betas, double* rss) {
    switch (k) {
    case 0: slotResiduals<0>(g, slots, betas, rss); break;
    case 1: slotResiduals<1>(g, slots, betas, rss); break;
    case 2: slotResiduals<2>(g, slots, betas, rss); break;
    case 3: slotResiduals<3>(g, slots, betas, rss); break;
    default: slotResidualsAny(g, slots, k, betas, rss); break;
    }
}

}  // namespace tarnwick

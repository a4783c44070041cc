// The observations of a continuous deal node: the regression fit and its
// reuse inside a search, the per-configuration statistics the posterior and
// the score are computed from, and the observation-by-observation form of
// the score.

#include <cmath>

#include "models/deal/cts_deal_node.hpp"
#include "models/deal/network_deal.hpp"
#include "stats/distributions.hpp"

namespace tarnwick {

namespace {
constexpr double kPi = 3.14159265359;
}

double CtsDealNode::GammaMemo::logGamma(double a) {
    for (size_t i = 0; i < used; ++i)
        if (arguments[i] == a) return values[i];
    const double value = tarnwick::logGamma(a);
    arguments[next] = a;
    values[next] = value;
    next = (next + 1) % 8;
    if (used < 8) ++used;
    return value;
}

void CtsDealNode::fitParameters() {
    CtsNode::fitParameters();
    configurationsStale_ = false;
    statisticsCurrent = false;
    ++fitStamp_;
    currentKeyValid_ = false;
}

void CtsDealNode::parentKey(ParentKey& key) const {
    key.clear();
    for (const auto& [id, parent] : parents) key.emplace_back(id, parent->getNumberOfLevels());
}

void CtsDealNode::swapWith(FitSlot& slot) {
    std::swap(parameters, slot.parameters);
    std::swap(ownedParameters, slot.ownedParameters);
    std::swap(parametersInUse, slot.parametersInUse);
    std::swap(fitCounts, slot.fitCounts);
    std::swap(fitResidualSums, slot.fitResidualSums);
    std::swap(fitCurrent, slot.fitCurrent);
    std::swap(statistics, slot.statistics);
    std::swap(statisticsCurrent, slot.statisticsCurrent);
    std::swap(currentKey_, slot.key);
    std::swap(currentKeyValid_, slot.valid);
    std::swap(currentGeneration_, slot.generation);
    // The per-individual configurations are not kept with the slots: they
    // are rebuilt when something needs them.
    configurationsStale_ = true;
}

void CtsDealNode::refreshIndividualConfigurations() {
    if (!configurationsStale_) return;
    CtsNode::fitParameters();   // the same fit again, with its per-individual configurations
    configurationsStale_ = false;
}

void CtsDealNode::fitForNetwork(const NetworkDeal& network) {
    const uint64_t generation = network.reuseGeneration();
    if (generation == 0) {
        // Outside a search the data may have changed since any earlier fit.
        for (FitSlot& slot : spares_) slot.valid = false;
        CtsNode::fitParameters();
        configurationsStale_ = false;
        statisticsCurrent = false;
        ++fitStamp_;
        currentKeyValid_ = false;
        return;
    }
    parentKey(keyScratch_);
    if (currentKeyValid_ && currentGeneration_ == generation && currentKey_ == keyScratch_) return;
    ++useClock_;
    for (FitSlot& slot : spares_) {
        if (slot.valid && slot.generation == generation && slot.key == keyScratch_) {
            swapWith(slot);   // the fit that was in use waits in the slot
            slot.lastUse = useClock_;
            ++fitStamp_;
            return;
        }
    }
    // Enough slots for every parent set one step of a search tries on this
    // node, so the next step finds them again; then the least recently used
    // slot (or one of an earlier search) gives up its storage. The fit in use
    // moves into that slot.
    const size_t limit = std::min<size_t>(kMaxSpareFits, 4 + 2 * network.nodes.size());
    FitSlot* victim = nullptr;
    if (spares_.size() < limit) {
        victim = &spares_.emplace_back();
    } else {
        victim = &spares_[0];
        for (FitSlot& slot : spares_) {
            const bool stale = !slot.valid || slot.generation != generation;
            const bool victimStale = !victim->valid || victim->generation != generation;
            if (stale && !victimStale) victim = &slot;
            else if (stale == victimStale && slot.lastUse < victim->lastUse) victim = &slot;
        }
    }
    swapWith(*victim);
    victim->lastUse = useClock_;
    CtsNode::fitParameters();
    configurationsStale_ = false;
    statisticsCurrent = false;
    calculateObservationStatistics();
    currentKey_ = keyScratch_;
    currentGeneration_ = generation;
    currentKeyValid_ = true;
}

void CtsDealNode::covariateColumns(std::vector<const double*>& columns) const {
    columns.clear();
    for (const auto& [id, parent] : parents)
        if (!parent->isDiscrete)
            if (CtsData* x = parent->getCtsData()) columns.push_back(x->values.data());
}

namespace {

// Sums over the individuals idx[0 .. m) of the deviations of the columns
// from the first individual's values, and of their products (upper triangle
// of a d x d block). The width is a template argument for the usual small
// numbers of parents, so the sums stay in registers.
template <size_t D>
void accumulateFixed(const double* const* columns, const uint32_t* idx, size_t m, double* shift, double* sum,
                     double* products) {
    constexpr size_t kPairs = D * (D + 1) / 2;
    const double* col[D];
    double s0[D], acc[D], prod[kPairs];
#pragma GCC unroll 8
    for (size_t a = 0; a < D; ++a) {
        col[a] = columns[a];
        s0[a] = col[a][idx[0]];
        acc[a] = 0;
    }
#pragma GCC unroll 36
    for (size_t q = 0; q < kPairs; ++q) prod[q] = 0;
    for (size_t t = 0; t < m; ++t) {
        const size_t i = idx[t];
        double dev[D];
#pragma GCC unroll 8
        for (size_t a = 0; a < D; ++a) dev[a] = col[a][i] - s0[a];
        size_t q = 0;
#pragma GCC unroll 8
        for (size_t a = 0; a < D; ++a) {
            acc[a] += dev[a];
#pragma GCC unroll 8
            for (size_t b = a; b < D; ++b) prod[q++] += dev[a] * dev[b];
        }
    }
    size_t q = 0;
    for (size_t a = 0; a < D; ++a) {
        shift[a] = s0[a];
        sum[a] = acc[a];
        for (size_t b = a; b < D; ++b) products[a * D + b] = prod[q++];
    }
}

void accumulateAny(size_t d, const double* const* columns, const uint32_t* idx, size_t m, double* shift, double* sum,
                   double* products, std::vector<double>& dev) {
    dev.resize(d);
    for (size_t a = 0; a < d; ++a) {
        shift[a] = columns[a][idx[0]];
        sum[a] = 0;
        for (size_t b = 0; b < d; ++b) products[a * d + b] = 0;
    }
    for (size_t t = 0; t < m; ++t) {
        const size_t i = idx[t];
        for (size_t a = 0; a < d; ++a) dev[a] = columns[a][i] - shift[a];
        for (size_t a = 0; a < d; ++a) {
            sum[a] += dev[a];
            for (size_t b = a; b < d; ++b) products[a * d + b] += dev[a] * dev[b];
        }
    }
}

}  // namespace

// The individuals of every configuration are gathered first, then each
// configuration is summed in one pass. Sums are taken about the first
// observation of the configuration, so the centred products lose no more
// than the spread of the data warrants: with shift s, the sum of products
// about the means is sum (u - s)(v - s) - n (mean u - s)(mean v - s).
void CtsDealNode::calculateObservationStatistics() {
    refreshIndividualConfigurations();
    covariateColumns(columns_);
    const size_t k = columns_.size();
    const size_t d = k + 1;
    const unsigned configurations = parameters.empty() ? 0 : parameters.rbegin()->first;
    ObservationStatistics& s = statistics;
    s.variables = d;
    s.configurations = configurations;
    s.counts.assign(configurations, 0);
    s.means.assign(static_cast<size_t>(configurations) * d, 0.0);
    s.products.assign(static_cast<size_t>(configurations) * d * d, 0.0);
    shifts_.resize(d);

    const size_t n = std::min(individualConfigurations.size(), data->values.size());
    const uint32_t* config = individualConfigurations.data();
    // The included individuals of every configuration, in data order (a
    // counting sort when there are several configurations).
    offsets_.assign(static_cast<size_t>(configurations) + 1, 0);
    order_.resize(n);
    if (configurations == 1) {
        size_t m = 0;
        for (size_t i = 0; i < n; ++i) {
            order_[m] = static_cast<uint32_t>(i);
            m += config[i] == 1;
        }
        s.counts[0] = static_cast<uint32_t>(m);
        offsets_[1] = static_cast<uint32_t>(m);
    } else if (configurations > 1) {
        for (size_t i = 0; i < n; ++i)
            if (config[i] != 0 && config[i] <= configurations) ++s.counts[config[i] - 1];
        for (unsigned c = 0; c < configurations; ++c) offsets_[c + 1] = offsets_[c] + s.counts[c];
        fill_.assign(offsets_.begin(), offsets_.end() - 1);
        for (size_t i = 0; i < n; ++i)
            if (config[i] != 0 && config[i] <= configurations) order_[fill_[config[i] - 1]++] = static_cast<uint32_t>(i);
    }

    columns_.insert(columns_.begin(), data->values.data());   // y first, then the covariates
    const double* const* cols = columns_.data();
    for (unsigned c = 1; c <= configurations; ++c) {
        const size_t m = s.counts[c - 1];
        if (m == 0) continue;
        const uint32_t* idx = order_.data() + offsets_[c - 1];
        double* sum = &s.means[(c - 1) * d];
        double* p = &s.products[(c - 1) * d * d];
        double* shift = shifts_.data();
        switch (d) {
        case 1: accumulateFixed<1>(cols, idx, m, shift, sum, p); break;
        case 2: accumulateFixed<2>(cols, idx, m, shift, sum, p); break;
        case 3: accumulateFixed<3>(cols, idx, m, shift, sum, p); break;
        case 4: accumulateFixed<4>(cols, idx, m, shift, sum, p); break;
        case 5: accumulateFixed<5>(cols, idx, m, shift, sum, p); break;
        case 6: accumulateFixed<6>(cols, idx, m, shift, sum, p); break;
        default: accumulateAny(d, cols, idx, m, shift, sum, p, deviations_); break;
        }
        const double count = static_cast<double>(m);
        for (size_t a = 0; a < d; ++a)
            for (size_t b = a; b < d; ++b) p[a * d + b] -= sum[a] * sum[b] / count;
        for (size_t a = 0; a < d; ++a)
            for (size_t b = 0; b < a; ++b) p[a * d + b] = p[b * d + a];
        for (size_t a = 0; a < d; ++a) sum[a] = shift[a] + sum[a] / count;
    }
    columns_.erase(columns_.begin());
    statisticsCurrent = true;
    ++fitStamp_;
}

void CtsDealNode::observationsOf(unsigned c, std::vector<Vector>& rows, Vector& values) {
    refreshIndividualConfigurations();
    std::vector<const double*> columns;
    covariateColumns(columns);
    rows.clear();
    values.clear();
    const size_t n = std::min(individualConfigurations.size(), data->values.size());
    for (size_t i = 0; i < n; ++i) {
        if (individualConfigurations[i] != c || c == 0) continue;
        Vector row(1, 1.0);
        for (const double* x : columns) row.push_back(x[i]);
        rows.push_back(std::move(row));
        values.push_back(data->values[i]);
    }
}

// Each observation adds
//   lnG((rho + 1) / 2) - lnG(rho / 2) - (ln phi + ln pi + ln s) / 2
//     - ((rho + 1) / 2) ln((y - z . mu)^2 / (phi s) + 1),   s = 1 + z^T tau^-1 z,
// the log Student t density with rho degrees of freedom, location z . mu and
// squared scale phi s / rho; then tau, mu, rho and phi take the conjugate
// update by the observation (z, y).
double CtsDealNode::calculateScoreByObservations(std::map<unsigned, LocalParameterPosterior>* updated) {
    refreshIndividualConfigurations();
    if (!statisticsCurrent) calculateObservationStatistics();
    struct State {
        LocalParameterPosterior p;
        Matrix tauInverse;
    };
    std::map<unsigned, State> states;
    for (const auto& [c, prior] : localPriors) {
        State& s = states[c];
        s.p.mu = prior->mu;
        s.p.phi = prior->phi;
        s.p.rho = prior->rho;
        copyMatrix(prior->tau, s.p.tau);
        copyMatrix(prior->tauInverse, s.tauInverse);
    }
    std::vector<const double*> columns;
    covariateColumns(columns);
    const size_t d = columns.size() + 1;
    const size_t n = std::min(individualConfigurations.size(), data->values.size());
    const double lnPi = std::log(kPi);
    double score = 0;
    Vector z(d), u, tauMu, rhs, difference;
    Matrix a, zz;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = individualConfigurations[i];
        if (c == 0) continue;
        auto found = states.find(c);
        if (found == states.end()) continue;
        State& s = found->second;
        z[0] = 1.0;
        for (size_t j = 0; j + 1 < d; ++j) z[j + 1] = columns[j][i];
        const double y = data->values[i];

        multiplyVectorMatrix(z, s.tauInverse, u);
        const double scale = 1 + dot(u.data(), z.data(), d);
        const double residual = y - dot(z.data(), s.p.mu.data(), d);
        const double rho = s.p.rho, phi = s.p.phi;
        score += logGamma((rho + 1) / 2) - logGamma(rho / 2) - 0.5 * (std::log(phi) + lnPi + std::log(scale)) -
                 ((rho + 1) / 2) * std::log(residual * residual / (phi * scale) + 1);

        // tau' = tau + z z^T, mu' = tau'^-1 (tau mu + z y), rho' = rho + 1,
        // phi' = phi + y (y - z . mu') + (mu - mu') . (tau mu).
        multiplyMatrixVector(s.p.tau, s.p.mu, tauMu);
        zz.assign(d, d);
        for (size_t r = 0; r < d; ++r)
            for (size_t q = 0; q < d; ++q) zz(r, q) = s.p.tau(r, q) + z[r] * z[q];
        rhs.resize(d);
        for (size_t r = 0; r < d; ++r) rhs[r] = tauMu[r] + z[r] * y;
        copyMatrix(zz, a);
        invertInto(a, rhs);   // rhs = mu'
        subtractVectors(s.p.mu, rhs, difference);
        s.p.phi = phi + y * (y - dot(z.data(), rhs.data(), d)) + dot(difference.data(), tauMu.data(), d);
        s.p.rho = rho + 1;
        s.p.mu = rhs;
        copyMatrix(zz, s.p.tau);
        copyMatrix(zz, a);
        s.tauInverse.setIdentity(d);
        invertInto(a, s.tauInverse);
    }
    if (updated) {
        updated->clear();
        for (auto& [c, s] : states) (*updated)[c] = s.p;
    }
    return score;
}

}  // namespace tarnwick

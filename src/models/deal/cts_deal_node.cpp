// Continuous nodes of deal networks: the node's part in the continuous joint
// prior, the master prior, the local parameter prior, the conjugate
// posterior and the marginal likelihood score.

#include "models/deal/cts_deal_node.hpp"

#include <cmath>
#include <cstring>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "models/deal/deal_containers.hpp"
#include "models/deal/deal_node_preparation.hpp"
#include "models/deal/network_deal.hpp"
#include "stats/distributions.hpp"

namespace tarnwick {

namespace {

constexpr double kPi = 3.14159265359;

void resetMaster(CtsMasterPrior& m, size_t variables) {
    m.means.assign(variables, 0.0);
    m.phi.assign(variables, variables, 0.0);
    m.nu = 0;
}

}  // namespace

void CtsDealNode::clearModel() {
    if (freeMemory()) {
        std::map<unsigned, std::unique_ptr<CtsMasterPrior>>().swap(masterPriors);
        std::map<unsigned, std::unique_ptr<LocalParameterPrior>>().swap(localPriors);
        std::map<unsigned, std::unique_ptr<LocalParameterPosterior>>().swap(localPosteriors);
        statistics = ObservationStatistics{};
        std::vector<FitSlot>().swap(spares_);
    } else {
        masterPriors.clear();
        localPriors.clear();
        localPosteriors.clear();
        statistics.configurations = 0;
        statistics.counts.clear();
        statistics.means.clear();
        statistics.products.clear();
    }
    statisticsCurrent = false;
    clearParameters();
    configurationsStale_ = false;
    currentKeyValid_ = false;
    ++fitStamp_;
    masterValid_ = masterUnchanged_ = priorsValid_ = posteriorValid_ = scoreValid_ = false;
}

// ---- the continuous joint prior ----

// With the discrete nodes at the levels of the record's joint configuration:
// the node's mean is its intercept plus the coefficients times the parents'
// means, its covariance with every node already in the record is the
// coefficients times the parents' covariances with that node (the residual
// is independent of every node placed before it), and its variance adds the
// residual variance to the coefficients times its covariances with the parents.
void CtsDealNode::addToCtsJointPrior(CtsJointPrior& record) {
    if (!record.layout) return;
    const JointPriorLayout& layout = *record.layout;
    const int selfPosition = layout.position(nodeId);
    if (selfPosition < 0) return;
    const size_t self = static_cast<size_t>(selfPosition);

    const unsigned c = configurationIndex();
    auto found = parameters.find(c);
    if (found == parameters.end()) {
        print(cat("Continuous prior local distribution not found for node ", getDisplayName(), "!\n"));
        immediateExit();
    }
    const RegressionParameters& regression = *found->second;

    coefficientPositions_.clear();
    coefficientValues_.clear();
    for (const auto& [d, b] : regression.coefficients) {
        const int p = layout.position(d);
        if (p < 0 || !record.added[static_cast<size_t>(p)]) {
            print(cat("Mean not found in continuous joint prior distribution for a parent node of node: ", getDisplayName(),
                      "!\n"));
            immediateExit();
        }
        coefficientPositions_.push_back(p);
        coefficientValues_.push_back(b);
    }
    const size_t k = coefficientPositions_.size();
    const size_t size = layout.size();
    double* cov = record.covarianceValues.data();

    double mean = regression.intercept;
    double variance = regression.variance;
    for (size_t i = 0; i < k; ++i) {
        const size_t d = static_cast<size_t>(coefficientPositions_[i]);
        double covD = 0;
        for (size_t g = 0; g < k; ++g) covD += coefficientValues_[g] * cov[d * size + static_cast<size_t>(coefficientPositions_[g])];
        mean += coefficientValues_[i] * record.meanValues[d];
        variance += coefficientValues_[i] * covD;
    }
    for (size_t x = 0; x < size; ++x) {
        if (x == self || !record.added[x]) continue;
        double s = 0;
        for (size_t i = 0; i < k; ++i) s += coefficientValues_[i] * cov[static_cast<size_t>(coefficientPositions_[i]) * size + x];
        cov[self * size + x] = s;
        cov[x * size + self] = s;
    }
    record.meanValues[self] = mean;
    cov[self * size + self] = variance;
    if (!record.added[self]) {
        record.added[self] = 1;
        ++record.meansAdded;
    }
}

// ---- master prior ----

void CtsDealNode::setUpMasterPrior(NetworkDeal& network) {
    const JointPriorLayout& layout = network.jointPriorLayout();
    positions_.clear();
    positions_.push_back(layout.position(nodeId));
    digits_.clear();
    uint32_t radix = 1;
    for (const auto& [id, parent] : parents) {
        if (!parent->isDiscrete && parent->getCtsData()) positions_.push_back(layout.position(id));   // type "c"
        const unsigned levels = parent->getNumberOfLevels();
        if (parent->isDiscrete && levels > 1) digits_.emplace_back(network.discretePosition(id), radix);
        radix *= levels;
    }
    const unsigned configurations = radix;
    const size_t variables = positions_.size();
    for (int p : positions_)
        if (p < 0) fatalError("Problem setting up master prior means for continuous node!");

    const unsigned J = network.numberOfJointConfigurations();
    if (J == 0 || network.discreteJointPrior.size() != J) {
        print(cat("Problem setting up master prior, unable to find node group ", 1u, "\n"));
        fatalError("");
    }
    for (const auto& [position, stride] : digits_)
        if (position < 0) {
            print(cat("Problem setting up master prior, unable to find node group ", 1u, "\n"));
            fatalError("");
        }

    // The configuration of the discrete parents at every joint configuration;
    // the joint configurations that agree with configuration c are then
    // visited in increasing j, the order of the walk over the free nodes.
    configurationOfJoint_.resize(J);
    for (unsigned j = 1; j <= J; ++j) {
        const uint32_t* levels = network.jointLevels(j);
        unsigned c = 1;
        for (const auto& [position, stride] : digits_) c += stride * (levels[position] - 1);
        configurationOfJoint_[j - 1] = c;
    }

    const double n = network.imaginarySampleSize;
    auto remember = [&]() {
        masterBuild_ = network.jointBuild();
        masterSampleSize_ = n;
        masterPositions_ = positions_;
        masterDigits_ = digits_;
    };
    if (masterValid_ && masterBuild_ + 1 == network.jointBuild() && masterSampleSize_ == n &&
        positions_ == masterPositions_ && digits_ == masterDigits_ && hasKeyRange(masterPriors, 1, configurations)) {
        bool recomputed = false;
        for (int p : positions_) recomputed = recomputed || network.jointRecomputed(static_cast<size_t>(p));
        if (!recomputed) {
            masterUnchanged_ = true;
            masterBuild_ = network.jointBuild();
            return;
        }
    }

    // Everything the master prior is made of; when it is bit for bit what
    // the last master prior was made of, the records (and what follows from
    // them) stand.
    inputScratch_.clear();
    inputScratch_.push_back(J);
    inputScratch_.push_back(n);
    inputScratch_.push_back(configurations);
    for (int p : positions_) inputScratch_.push_back(p);
    for (unsigned j = 1; j <= J; ++j) {
        const CtsJointPrior& joint = *network.getCtsJointPrior(j);
        inputScratch_.push_back(configurationOfJoint_[j - 1]);
        inputScratch_.push_back(network.jointPriorAt(j));
        for (size_t a = 0; a < variables; ++a) {
            const size_t pa = static_cast<size_t>(positions_[a]);
            if (joint.layout != &layout || !joint.added[pa]) fatalError("Problem setting up master prior means for continuous node!");
            inputScratch_.push_back(joint.meanValues[pa]);
            for (size_t b = a; b < variables; ++b) inputScratch_.push_back(joint.covarianceAt(pa, static_cast<size_t>(positions_[b])));
        }
    }
    if (masterValid_ && inputScratch_.size() == masterInputs_.size() && hasKeyRange(masterPriors, 1, configurations) &&
        std::memcmp(inputScratch_.data(), masterInputs_.data(), inputScratch_.size() * sizeof(double)) == 0) {
        masterUnchanged_ = true;
        remember();
        return;
    }
    std::swap(inputScratch_, masterInputs_);
    masterUnchanged_ = false;
    masterValid_ = true;
    remember();

    resetRecordRange(masterPriors, 1, configurations);
    massScratch_.assign(configurations, 0.0);
    for (auto& [c, record] : masterPriors) resetMaster(*record, variables);

    auto recordOf = [&](unsigned c) -> CtsMasterPrior& { return *masterPriors.find(c)->second; };
    for (unsigned j = 1; j <= J; ++j) {
        const unsigned c = configurationOfJoint_[j - 1];
        const double p = network.jointPriorAt(j);
        const CtsJointPrior& joint = *network.getCtsJointPrior(j);
        CtsMasterPrior& m = recordOf(c);
        for (size_t v = 0; v < variables; ++v) {
            const size_t position = static_cast<size_t>(positions_[v]);
            if (joint.layout != &layout || !joint.added[position])
                fatalError("Problem setting up master prior means for continuous node!");
            m.means[v] += p * joint.meanValues[position];
        }
        massScratch_[c - 1] += p;
    }
    for (auto& [c, record] : masterPriors)
        for (double& mean : record->means) mean /= massScratch_[c - 1];

    // Alongside phi, the size of the terms it sums: a phi that is zero but
    // for rounding (an imaginary sample size equal to the number of joint
    // configurations makes every w - 1 zero) is set to exactly zero, so that
    // the score is not finite rather than a finite number made of noise.
    const size_t square = variables * variables;
    phiScaleScratch_.assign(static_cast<size_t>(configurations) * square, 0.0);
    for (unsigned j = 1; j <= J; ++j) {
        const unsigned c = configurationOfJoint_[j - 1];
        const double w = network.jointPriorAt(j) * n;
        const CtsJointPrior& joint = *network.getCtsJointPrior(j);
        CtsMasterPrior& m = recordOf(c);
        double* scale = &phiScaleScratch_[(c - 1) * square];
        for (size_t a = 0; a < variables; ++a) {
            const size_t pa = static_cast<size_t>(positions_[a]);
            const double deviationA = joint.meanValues[pa] - m.means[a];
            for (size_t b = a; b < variables; ++b) {
                const size_t pb = static_cast<size_t>(positions_[b]);
                const double deviationB = joint.meanValues[pb] - m.means[b];
                const double covariance = joint.covarianceAt(pa, pb);
                m.phi(a, b) += w * (deviationA * deviationB) + (w - 1) * covariance;
                scale[a * variables + b] += std::abs(w * deviationA * deviationB) + std::abs(w * covariance);
            }
        }
        m.nu += w;
    }
    constexpr double kRounding = 1e-12;
    for (auto& [c, record] : masterPriors) {
        const double* scale = &phiScaleScratch_[(c - 1) * square];
        for (size_t a = 0; a < variables; ++a)
            for (size_t b = a; b < variables; ++b)
                if (std::abs(record->phi(a, b)) <= kRounding * scale[a * variables + b]) record->phi(a, b) = 0;
        for (size_t a = 0; a < variables; ++a)
            for (size_t b = 0; b < a; ++b) record->phi(a, b) = record->phi(b, a);
    }
}

// ---- local parameter prior ----

void CtsDealNode::setUpLocalPrior() {
    if (masterUnchanged_ && priorsValid_) return;
    ++priorStamp_;
    priorsValid_ = true;
    if (masterPriors.empty()) fatalError("Cannot find master prior of a continuous node!");
    const unsigned first = masterPriors.begin()->first, last = masterPriors.rbegin()->first;
    resetRecordRange(localPriors, first, last);
    auto master = masterPriors.begin();
    for (auto& [c, record] : localPriors) {
        if (master == masterPriors.end() || master->first != c) fatalError("Cannot find master prior of a continuous node!");
        const CtsMasterPrior& m = *master->second;
        ++master;
        if (m.phi.rows() == 0) fatalError("Problem with empty master prior covariance matrix!");
        const size_t k = m.phi.rows() - 1;
        LocalParameterPrior& prior = *record;

        // W = phiZZ^-1 and b = phiYZ^T W.
        a_.assign(k, k);
        for (size_t i = 0; i < k; ++i)
            for (size_t j = 0; j < k; ++j) a_(i, j) = m.phi(i + 1, j + 1);
        b_.setIdentity(k);
        invertInto(a_, b_);
        const Matrix& w = b_;
        u_.assign(m.phi.row(0) + 1, m.phi.row(0) + 1 + k);   // phiYZ
        multiplyVectorMatrix(u_, w, v_);                    // b
        const double* meanZ = m.means.data() + 1;

        prior.mu.resize(k + 1);
        prior.mu[0] = m.means[0] - dot(v_.data(), meanZ, k);
        for (size_t j = 0; j < k; ++j) prior.mu[j + 1] = v_[j];
        prior.phi = m.phi(0, 0) - dot(v_.data(), u_.data(), k);
        prior.rho = m.nu + static_cast<double>(k);

        if (k > 0) {
            w_.assign(meanZ, meanZ + k);
            multiplyMatrixVector(w, w_, rhs_);   // W meanZ
            prior.tauInverse.assign(k + 1, k + 1);
            prior.tauInverse(0, 0) = 1 / m.nu + dot(meanZ, rhs_.data(), k);
            for (size_t j = 0; j < k; ++j) {
                prior.tauInverse(0, j + 1) = -rhs_[j];
                prior.tauInverse(j + 1, 0) = -rhs_[j];
                for (size_t l = 0; l < k; ++l) prior.tauInverse(j + 1, l + 1) = w(j, l);
            }
            copyMatrix(prior.tauInverse, a_);
            prior.tau.setIdentity(k + 1);
            invertInto(a_, prior.tau);
        } else {
            prior.tau.assign(1, 1, m.nu);
            prior.tauInverse.assign(1, 1, 1 / m.nu);
        }
    }
}

// ---- posterior ----

// tau' = tau + Z^T Z, mu' = tau'^-1 (tau mu + Z^T y), rho' = rho + n and
// phi' = phi + (y - Z mu')^T (y - Z mu') + (mu' - mu)^T tau (mu' - mu), which
// equals phi + y . (y - Z mu') + (mu - mu') . (tau mu). The sums of Z and y
// are rebuilt from the means and the centred products, and the residual sum
// of squares is taken about the means, so large offsets of the data cancel
// before they are squared.
void CtsDealNode::posteriorOf(unsigned c, const LocalParameterPrior& prior, LocalParameterPosterior& out) {
    const uint32_t count = observationCount(c);
    if (count == 0) {
        out.mu = prior.mu;
        out.phi = prior.phi;
        out.rho = prior.rho;
        copyMatrix(prior.tau, out.tau);
        return;
    }
    const double n = count;
    const size_t d = statistics.variables;
    const size_t k = d - 1;
    const double* mean = statistics.meansOf(c);        // y, then x1 .. xk
    const double* products = statistics.productsOf(c); // centred, over (y, x1 .. xk)
    const double meanY = mean[0];
    const double* meanX = mean + 1;

    copyMatrix(prior.tau, out.tau);
    out.tau(0, 0) += n;
    for (size_t j = 0; j < k; ++j) {
        out.tau(0, j + 1) += n * meanX[j];
        out.tau(j + 1, 0) += n * meanX[j];
        for (size_t l = 0; l < k; ++l) out.tau(j + 1, l + 1) += products[(j + 1) * d + l + 1] + n * meanX[j] * meanX[l];
    }
    multiplyMatrixVector(prior.tau, prior.mu, rhs_);   // tau mu
    rhs_[0] += n * meanY;
    for (size_t j = 0; j < k; ++j) rhs_[j + 1] += products[j + 1] + n * meanX[j] * meanY;
    copyMatrix(out.tau, a_);
    out.mu = rhs_;
    invertInto(a_, out.mu);

    const double* slope = out.mu.data() + 1;
    double rss = products[0];
    double level = meanY - out.mu[0];
    for (size_t j = 0; j < k; ++j) {
        rss -= 2 * slope[j] * products[j + 1];
        level -= meanX[j] * slope[j];
        double s = 0;
        for (size_t l = 0; l < k; ++l) s += products[(j + 1) * d + l + 1] * slope[l];
        rss += slope[j] * s;
    }
    rss += n * level * level;
    subtractVectors(out.mu, prior.mu, u_);
    multiplyMatrixVector(prior.tau, u_, v_);
    out.phi = prior.phi + rss + dot(u_.data(), v_.data(), d);
    out.rho = prior.rho + n;
}

void CtsDealNode::calculateLocalPosterior() {
    if (!statisticsCurrent) calculateObservationStatistics();
    if (posteriorsCurrent()) return;
    if (localPriors.size() != statistics.configurations) fatalError("Error: Problem calculating posteriors!");
    posteriorValid_ = true;
    posteriorFit_ = fitStamp_;
    posteriorPrior_ = priorStamp_;
    if (localPriors.empty()) {
        localPosteriors.clear();
        return;
    }
    resetRecordRange(localPosteriors, localPriors.begin()->first, localPriors.rbegin()->first);
    auto post = localPosteriors.begin();
    for (const auto& [c, prior] : localPriors) {
        posteriorOf(c, *prior, *post->second);
        ++post;
    }
}

// ---- score ----

// The log marginal likelihood of configuration c's n observations:
// lnG(rho'/2) - lnG(rho/2) + (ln det tau - ln det tau')/2
//   + (rho/2) ln phi - (rho'/2) ln phi' - (n/2) ln pi,
// which the Student t predictive densities of the observations, each taken
// before the update by that observation, multiply up to.
double CtsDealNode::calculateScore(const ScoreContext&) {
    if (!statisticsCurrent) calculateObservationStatistics();
    if (scoreValid_ && scoreFit_ == fitStamp_ && scorePrior_ == priorStamp_) return lastScore_;
    if (localPriors.size() != statistics.configurations) fatalError("Error: Problem calculating posteriors!");
    const double lnPi = std::log(kPi);
    const bool posteriorsReady = posteriorsCurrent();
    double score = 0;
    auto post = localPosteriors.begin();
    for (const auto& [c, prior] : localPriors) {
        const uint32_t count = observationCount(c);
        const LocalParameterPosterior* posterior = nullptr;
        if (posteriorsReady && post != localPosteriors.end() && post->first == c) posterior = post->second.get();
        if (post != localPosteriors.end()) ++post;
        if (count == 0) continue;
        if (!posterior) {
            posteriorOf(c, *prior, posteriorScratch_);
            posterior = &posteriorScratch_;
        }
        const double n = count;
        const double logDetPrior = logDeterminantSpd(prior->tau, c_);
        const double logDetPosterior = logDeterminantSpd(posterior->tau, c_);
        score += gammaMemo_.logGamma(posterior->rho / 2) - gammaMemo_.logGamma(prior->rho / 2) +
                 0.5 * (logDetPrior - logDetPosterior) +
                 0.5 * prior->rho * std::log(prior->phi) - 0.5 * posterior->rho * std::log(posterior->phi) -
                 0.5 * n * lnPi;
    }
    scoreValid_ = true;
    scoreFit_ = fitStamp_;
    scorePrior_ = priorStamp_;
    lastScore_ = score;
    return score;
}

double CtsDealNode::prepareAndCalculateScore(const ScoreContext& context) {
    prepareDealNode(*this, context);
    return calculateScore(context);
}

}  // namespace tarnwick

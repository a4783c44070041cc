// Continuous nodes of bnlearn networks: the conditional Gaussian score and
// the simulation support.

#include "models/bnlearn/cts_bnlearn_node.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/bnlearn/scoring_cache_builder.hpp"
#include "models/bnlearn/simulation_levels.hpp"
#include "stats/distributions.hpp"
#include "stats/normal_draws.hpp"

namespace tarnwick {

namespace {
constexpr double kTwoPi = 6.28318530718;
}

double CtsBNLearnNode::prepareAndCalculateScore(const ScoreContext& context) {
    if (isFactor() || isFactorLevel()) return 0.0;
    clearModel();
    if (context.scoringCache) {
        ScoringCache& cache = *context.scoringCache;
        if (fitFromCache(cache)) {
            if (!scoringTwin) cache.fittedFromCache[nodeId] = 1;
            const double cached = calculateScore(context);
            if (ScoringCache::verify) {
                const std::lock_guard<std::mutex> lock(ScoringCache::verifyMutex);
                clearModel();
                fitParameters();
                const double full = calculateScore(context);
                if (std::isfinite(full) && std::isfinite(cached) && full != 0)
                    ScoringCache::largestRelativeDifference =
                        std::max(ScoringCache::largestRelativeDifference, std::fabs(cached - full) / std::fabs(full));
                else if (std::isfinite(full) != std::isfinite(cached))
                    ScoringCache::largestRelativeDifference = std::numeric_limits<double>::infinity();
            }
            return cached;
        }
    }
    fitParameters();
    return calculateScore(context);
}

// The log-likelihood is the sum over included individuals of
// ln N(y; mu, variance) with the regression of the individual's own
// configuration. For a configuration with a finite positive variance and a
// finite residual sum of squares every term is finite, and the sum of
// (y - mu)^2 / (2 variance) is that sum of squares over twice the variance;
// other configurations are walked individual by individual, where the score
// fix decides what non-finite terms do.
//
// A node whose discrete parents have more configurations than the fit can
// number has no fit, and its score is not finite.
double CtsBNLearnNode::calculateScore(const ScoreContext& context) {
    if (tooManyConfigurations) return -std::numeric_limits<double>::infinity();
    // The individuals to walk: those of the last fit, or (for parameters set
    // from outside) every individual with its recorded configuration.
    FitColumns walked;
    if (!fitCurrent) {
        walked.n = std::min(individualConfigurations.size(), data->values.size());
        walked.y = data->values.data();
        walked.configuration = individualConfigurations.data();
        for (const auto& [id, parent] : parents)
            if (!parent->isDiscrete)
                if (CtsData* x = parent->getCtsData()) walked.x.push_back(x->values.data());
    }
    const FitColumns& columns = fitCurrent ? fitColumns : walked;
    const std::vector<const double*>& covariates = columns.x;

    const uint64_t configurations = fitCounts.empty() ? 0 : fitCounts.size() - 1;
    // Scratch kept between calls: (variance, individuals) pairs and the
    // configurations to walk individual by individual.
    thread_local std::vector<std::pair<double, uint64_t>> varianceCounts;
    thread_local std::vector<char> walk;
    varianceCounts.clear();
    walk.assign(configurations + 1, fitCurrent ? 0 : 1);
    double score = 0;
    uint64_t skipped = 0;

    for (const auto& [c, record] : parameters) {
        if (record->coefficients.size() != covariates.size())
            fatalError(cat("Problem with calculating cts node, ", getDisplayName(), ", score (coeffs) for bnlearn network!"));
        if (!fitCurrent || c > configurations || fitCounts[c] == 0) continue;
        const double variance = record->variance;
        const double rss = fitResidualSums[c];
        if (variance > 0 && std::isfinite(variance) && std::isfinite(rss)) {
            score -= rss * 0.5 / variance;
            varianceCounts.emplace_back(variance, fitCounts[c]);
        } else {
            walk[c] = 1;
        }
    }

    const bool anyWalk = std::find(walk.begin(), walk.end(), 1) != walk.end();
    if (anyWalk) {
        const double* y = columns.y;
        const size_t n = columns.n;
        const RegressionParameters* last = nullptr;
        uint32_t lastConfiguration = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t c = columns.configuration ? columns.configuration[i] : 1;
            if (c == 0 || (c < walk.size() && !walk[c])) continue;
            if (c != lastConfiguration || !last) {
                auto it = parameters.find(c);
                if (it == parameters.end())
                    fatalError(cat("Problem with calculating cts node, ", getDisplayName(), ", score for bnlearn network!"));
                last = it->second;
                lastConfiguration = c;
            }
            double mu = last->intercept;
            size_t j = 0;
            for (const auto& [id, coefficient] : last->coefficients) mu += coefficient * covariates[j++][i];
            const double w = (y[i] - mu) * (y[i] - mu) * 0.5 / last->variance;
            if (last->variance == 0) sawZeroVariance = true;
            if (last->variance == 0 && !zeroVarianceWarned && !context.suppressZeroVarianceWarning) {
                print(cat("*** WARNING: variable ", getDisplayName(),
                          " has 0 variance, therefore a network score cannot be calculated! ***\n"));
                zeroVarianceWarned = true;
            }
            if (context.scoreFix != kFixNone && !std::isfinite(w)) {
                ++skipped;
            } else {
                score -= w;
                varianceCounts.emplace_back(last->variance, 1);
            }
        }
    }

    // 0.5 * n_s * ln(2 pi s2) for every distinct variance value, in increasing order.
    std::sort(varianceCounts.begin(), varianceCounts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < varianceCounts.size();) {
        const double s2 = varianceCounts[i].first;
        uint64_t count = 0;
        size_t j = i;
        while (j < varianceCounts.size() && (varianceCounts[j].first == s2 || (std::isnan(s2) && std::isnan(varianceCounts[j].first))))
            count += varianceCounts[j++].second;
        score -= 0.5 * static_cast<double>(count) * std::log(kTwoPi * s2);
        i = j;
    }

    const double included = excludedIndividuals
                                ? static_cast<double>(excludedIndividuals->size() - excludedIndividuals->count())
                                : 0.0;
    if (context.scoreFix == kFixAverage && skipped > 0) score *= included / (included - static_cast<double>(skipped));

    double discreteLevels = 1;
    for (const auto& [id, parent] : parents)
        if (parent->isDiscrete) discreteLevels *= parent->getNumberOfLevels();
    const double b = (2.0 + static_cast<double>(covariates.size())) * discreteLevels;
    switch (context.scoreType) {
    case kLogLike: return score;
    case kBIC: return score - 0.5 * std::log(included) * b;
    case kBICprob: {
        score -= 0.5 * std::log(included) * b;
        for (const auto& [id, parent] : parents) score += std::log(context.edgePriors.probability(*parent, *this));
        return score;
    }
    case kCost: {
        for (const auto& [id, parent] : parents) score -= context.edgePriors.probability(*parent, *this) * 0.5 * std::log(included);
        return score;
    }
    default: return score - b;
    }
}

// ---- simulation support ----

const RegressionParameters& CtsBNLearnNode::simulationRecord(unsigned c, std::vector<const Node*>& coefficientParents) const {
    auto found = parameters.find(c);
    if (found == parameters.end())
        fatalError(cat("Problem with simulating data for cts node, ", getDisplayName(),
                       "!\n If it has discrete parents then there may be a rare combination that provides no cts "
                       "distribution to simulate from.\n If you are estimating recall and precision then try removing "
                       "some nodes."));
    const RegressionParameters& r = *found->second;
    coefficientParents.clear();
    auto coefficient = r.coefficients.begin();
    for (const auto& [id, parent] : parents) {
        if (parent->isDiscrete) continue;
        if (coefficient == r.coefficients.end())
            fatalError(cat("Problem with simulating data for cts node, ", getDisplayName(),
                           ", number of coefficients and parents mismatch!"));
        if (coefficient->first != id)
            fatalError(cat("Problem with simulating data for cts node, ", getDisplayName(),
                           ", coefficients do not match parents!"));
        coefficientParents.push_back(parent);
        ++coefficient;
    }
    return r;
}

bool CtsBNLearnNode::drawValue(double mu, double sd, double& value) {
    value = 0;
    if (!std::isfinite(mu) || !std::isfinite(sd)) return false;
    if (sd == 0) {
        value = mu;
        return true;
    }
    const NormalDraw& draw = normalDrawOf(nextRandom());
    if (draw.status != 0) return false;
    value = mu + sd * draw.z;
    return true;
}

void CtsBNLearnNode::simulateValue(bool snpIntegers) {
    const RegressionParameters& r = simulationRecord(configurationIndex(), coefficientParents_);
    double mu = r.intercept;
    auto coefficient = r.coefficients.begin();
    for (const Node* parent : coefficientParents_) mu += (coefficient++)->second * parent->getCurrentValue();
    double value = 0;
    const bool isMissing = !drawValue(mu, r.standardDeviation, value);
    if (isSnp() && snpIntegers) value = snpInteger(value);
    data->addValue(value, isMissing);
    setCurrentValue(value);
}

double CtsBNLearnNode::snpInteger(double value) {
    value = std::clamp(value, 0.0, 2.0);
    return static_cast<double>(static_cast<long long>(value + 0.5));
}

void CtsBNLearnNode::setDefaultParameters() {
    unsigned configurations = 1;
    std::vector<unsigned> coefficientIds;
    for (const auto& [id, parent] : parents) {
        if (parent->isDiscrete) configurations *= simulatedLevels(*parent);
        else coefficientIds.push_back(id);
    }
    for (unsigned c = 1; c <= configurations; ++c) {
        RegressionParameters* r = newParameters();
        r->intercept = 10.0;
        r->variance = 1.0;
        r->standardDeviation = 1.0;
        r->mean = 0.0;
        for (unsigned id : coefficientIds) r->coefficients[id] = 1.0;
        parameters[c] = r;
    }
    fitCurrent = false;
}

void CtsBNLearnNode::setParameters(unsigned configuration, std::unique_ptr<RegressionParameters> record) {
    parameters[configuration] = adoptParameters(std::move(record));
    fitCurrent = false;
}

void CtsBNLearnNode::copyFittedModelTo(const std::string& prefix, Node& target, Network& source, Network& targetNetwork,
                                       bool usePrefix) {
    target.copyParametersFrom(parameters, prefix, source, targetNetwork, usePrefix);
}

void CtsBNLearnNode::copyParametersFrom(const std::map<unsigned, RegressionParameters*>& source, const std::string& prefix,
                                        Network& sourceNetwork, Network& targetNetwork, bool usePrefix) {
    for (const auto& [c, from] : source) {
        auto existing = parameters.find(c);
        RegressionParameters* record;
        if (existing != parameters.end()) {
            record = existing->second;
            record->coefficients.clear();
        } else {
            record = newParameters();
            record->mean = 0.0;
        }
        record->intercept = from->intercept;
        record->variance = from->variance;
        record->standardDeviation = from->standardDeviation;
        for (const auto& [id, value] : from->coefficients) {
            std::string parentName = sourceNetwork.getNode(id)->name;
            if (usePrefix) parentName = prefix + "-" + parentName;
            unsigned number = targetNetwork.allNodeData->getDataNumber(parentName);
            record->coefficients[targetNetwork.getNode(number)->nodeId] = value;
        }
        parameters[c] = record;
    }
    fitCurrent = false;
}

}  // namespace tarnwick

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
#include "nodes/candidate_fits.hpp"
#include "nodes/configuration_count.hpp"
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

    // Scratch kept between calls: (variance, individuals) pairs and the
    // slots of the fit to walk individual by individual.
    thread_local std::vector<std::pair<double, uint64_t>> varianceCounts;
    thread_local std::vector<char> walk;
    varianceCounts.clear();
    double score = 0;
    uint64_t skipped = 0;

    auto mismatch = [&] {
        fatalError(cat("Problem with calculating cts node, ", getDisplayName(), ", score (coeffs) for bnlearn network!"));
    };
    for (const auto& [c, record] : parameters)
        if (record->coefficients.size() != covariates.size()) mismatch();
    if (hasUnoccupied && unoccupied.coefficients.size() != covariates.size()) mismatch();

    bool anyWalk = !fitCurrent;
    if (fitCurrent) {
        const size_t slots = fitCounts.size();
        walk.assign(slots, 0);
        for (size_t c = 1; c < slots; ++c) {
            const RegressionParameters* record = fitRecords[c];
            if (!record) continue;
            const double variance = record->variance;
            const double rss = fitResidualSums[c];
            if (variance > 0 && std::isfinite(variance) && std::isfinite(rss)) {
                score -= rss * 0.5 / variance;
                varianceCounts.emplace_back(variance, fitCounts[c]);
            } else {
                walk[c] = 1;
                anyWalk = true;
            }
        }
    }

    if (anyWalk) {
        const double* y = columns.y;
        const size_t n = columns.n;
        const uint32_t* slot = fitCurrent ? columns.slot : nullptr;
        const RegressionParameters* last = nullptr;
        uint32_t lastConfiguration = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t c = columns.configuration ? columns.configuration[i] : 1;
            if (c == 0) continue;
            if (fitCurrent) {
                const uint32_t s = slot ? slot[i] : c;
                if (!walk[s]) continue;
                last = fitRecords[s];
            } else if (c != lastConfiguration || !last) {
                last = findParameters(c);
                if (!last)
                    fatalError(cat("Problem with calculating cts node, ", getDisplayName(), ", score for bnlearn network!"));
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
            if (context.scoreFix != ScoreFix::None && !std::isfinite(w)) {
                ++skipped;
            } else {
                score -= w;
                varianceCounts.emplace_back(last->variance, 1);
            }
        }
    }

    return finishScore(score, varianceCounts, skipped, covariates.size(), parents, context);
}

// The terms of the variances (0.5 * n_s * ln(2 pi s2) for every distinct
// variance value s2, in increasing order), the score fix and the penalty,
// for a parent set with `covariates` continuous parents. A bound, whose
// margin covers the roundings of any order (see boundedScore), takes the
// terms as they come, one a pair, without sorting them. `configurations`,
// when not 0, is the number of configurations of the discrete parents (a
// candidate fit's, the product of their levels), so that they are not
// asked for their levels again.
double CtsBNLearnNode::finishScore(double score, std::vector<std::pair<double, uint64_t>>& varianceCounts,
                                   uint64_t skipped, size_t covariates, const std::map<unsigned, Node*>& parents,
                                   const ScoreContext& context, bool bound, uint32_t configurations) const {
    if (bound)
        for (const auto& [s2, count] : varianceCounts) score -= 0.5 * static_cast<double>(count) * std::log(kTwoPi * s2);
    else
        std::sort(varianceCounts.begin(), varianceCounts.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; !bound && i < varianceCounts.size();) {
        const double s2 = varianceCounts[i].first;
        uint64_t count = 0;
        size_t j = i;
        while (j < varianceCounts.size() && (varianceCounts[j].first == s2 || (std::isnan(s2) && std::isnan(varianceCounts[j].first))))
            count += varianceCounts[j++].second;
        score -= 0.5 * static_cast<double>(count) * std::log(kTwoPi * s2);
        i = j;
    }

    // The individuals included: during a search, the rows of the cache (one
    // an individual when the rows carry no weights), without counting the list.
    const ScoringCache* cache = context.scoringCache;
    const double included =
        cache && cache->isFor(excludedIndividuals, excludedGeneration) && cache->weights.empty()
            ? static_cast<double>(cache->individuals)
        : excludedIndividuals ? static_cast<double>(excludedIndividuals->size() - excludedIndividuals->count())
                              : 0.0;
    if (context.scoreFix == ScoreFix::Average && skipped > 0) score *= included / (included - static_cast<double>(skipped));

    // (A product of whole numbers below 2^53: the same in any order, and the count itself.)
    double discreteLevels = configurations;
    if (configurations == 0) {
        discreteLevels = 1;
        for (const auto& [id, parent] : parents)
            if (parent->isDiscrete) discreteLevels *= parent->getNumberOfLevels();
    }
    const double b = (2.0 + static_cast<double>(covariates)) * discreteLevels;
    switch (context.scoreType) {
    case ScoreType::LogLike: return score;
    case ScoreType::BIC: return score - 0.5 * std::log(included) * b;
    case ScoreType::BICprob: {
        score -= 0.5 * std::log(included) * b;
        for (const auto& [id, parent] : parents) score += std::log(context.edgePriors.probability(*parent, *this));
        return score;
    }
    case ScoreType::Cost: {
        for (const auto& [id, parent] : parents) score -= context.edgePriors.probability(*parent, *this) * 0.5 * std::log(included);
        return score;
    }
    default: return score - b;
    }
}

// The candidates fitted side by side: each slot's part of the score as the
// score of a fit of one set takes it (slots in increasing order), then the
// same finish. A slot whose variance is not a finite positive number, or
// whose residual sum of squares is not finite, is walked individual by
// individual there. Without a score fix, a slot of variance 0 or NaN makes
// that walk's score NaN whatever the rest (each term of a variance of 0 is
// +inf or NaN, and its logarithm term then adds +inf; each term of a NaN
// variance is NaN), which is what the candidate scores; every other such
// candidate is left to the fit of one set.
double CtsBNLearnNode::configurationsScore(const CandidateFit& fit,
                                           std::vector<std::pair<double, uint64_t>>& varianceCounts, bool& walked,
                                           bool& poisoned, bool& zeroVariance) const {
    varianceCounts.clear();
    double score = 0;
    walked = poisoned = zeroVariance = false;
    for (uint32_t c = 1; c <= fit.configurations; ++c) {
        if (fit.counts[c] == 0) continue;
        const double variance = fit.variances[c];
        const double rss = fit.residualSums[c];
        if (variance > 0 && std::isfinite(variance) && std::isfinite(rss)) {
            score -= rss * 0.5 / variance;
            varianceCounts.emplace_back(variance, fit.counts[c]);
        } else if (variance == 0) {
            zeroVariance = poisoned = true;
        } else if (std::isnan(variance)) {
            poisoned = true;
        } else {
            walked = true;
        }
    }
    return score;
}

// In exact arithmetic the score is decreasing in each configuration's
// residual sum of squares (see level_candidate_fits.cpp), so the score of
// lower bounds is at least the exact score, up to the roundings of working
// both out: each term is within a few hundred units of the last place
// (2^-53) of the largest terms, which `size` exceeds (a configuration's
// -rss / (2 variance) is at most n / 2, its logarithm term n / 2 |ln(2 pi
// variance)|; the penalty and the edge priors' terms are the same in both,
// rounded against partial sums no larger than size + |score|), in whatever
// order the terms are summed. A margin of 1e-9 of that covers them many
// times over, and stays far below the gaps that decide whether a candidate
// is pruned.
double CtsBNLearnNode::boundedScore(const CandidateFit& fit, const ScoreContext& context) const {
    thread_local std::vector<std::pair<double, uint64_t>> varianceCounts;
    bool walked = false, poisoned = false, zeroVariance = false;
    const double partial = configurationsScore(fit, varianceCounts, walked, poisoned, zeroVariance);
    if (walked || poisoned) return std::numeric_limits<double>::quiet_NaN();
    // (|ln x| <= (|e| + 1) ln 2 for x = m 2^e, 1 <= m < 2.)
    double size = 1 + std::fabs(partial);
    for (const auto& [variance, count] : varianceCounts)
        size += static_cast<double>(count) * (2 + std::abs(std::ilogb(kTwoPi * variance)));
    const double score =
        finishScore(partial, varianceCounts, 0, fit.covariates, *fit.parents, context, true, fit.configurations);
    return score + 1e-9 * (size + std::fabs(score));
}

void CtsBNLearnNode::scoreCandidates(const ScoreContext& context, const std::map<unsigned, Node*>& base,
                                     std::vector<CandidateFit>& candidates, std::vector<double>& scores, double floor) {
    for (CandidateFit& fit : candidates) fit.fitted = fit.pruned = false;
    scores.assign(candidates.size(), 0.0);
    if (isFactor() || isFactorLevel() || !context.scoringCache ||
        !context.scoringCache->isFor(excludedIndividuals, excludedGeneration))
        return;
    struct Bound : CandidateFloor {
        Bound(const CtsBNLearnNode& node, const ScoreContext& context, double floor)
            : CandidateFloor(floor), node(node), context(context) {}
        double boundOf(const CandidateFit& fit) const override { return node.boundedScore(fit, context); }
        const CtsBNLearnNode& node;
        const ScoreContext& context;
    } bound(*this, context, floor);
    fitSideBySide(*context.scoringCache, nodeId, base, candidates, std::isfinite(floor) ? &bound : nullptr);
    thread_local std::vector<std::pair<double, uint64_t>> varianceCounts;
    for (size_t j = 0; j < candidates.size(); ++j) {
        CandidateFit& fit = candidates[j];
        fit.zeroVariance = false;
        if (fit.pruned) {
            scores[j] = fit.bound;
            continue;
        }
        if (!fit.fitted) continue;
        bool walked = false, poisoned = false;
        const double score = configurationsScore(fit, varianceCounts, walked, poisoned, fit.zeroVariance);
        if (walked || (poisoned && context.scoreFix != ScoreFix::None)) fit.fitted = false;
        else if (poisoned) scores[j] = std::numeric_limits<double>::quiet_NaN();
        else scores[j] = finishScore(score, varianceCounts, 0, fit.covariates, *fit.parents, context, false,
                                     fit.configurations);
    }
}

// ---- simulation support ----

const RegressionParameters& CtsBNLearnNode::simulationRecord(unsigned c, std::vector<const Node*>& coefficientParents) const {
    const RegressionParameters* found = findParameters(c);
    if (!found)
        fatalError(cat("Problem with simulating data for cts node, ", getDisplayName(),
                       "!\n If it has discrete parents then there may be a rare combination that provides no cts "
                       "distribution to simulate from.\n If you are estimating recall and precision then try removing "
                       "some nodes."));
    const RegressionParameters& r = *found;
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

// Every configuration takes the same default record, so one record serves
// them all (configurations counted in 64 bits: a wrapped count would leave
// configurations without parameters).
void CtsBNLearnNode::setDefaultParameters() {
    uint64_t configurations = 1;
    unoccupied = RegressionParameters{};
    for (const auto& [id, parent] : parents) {
        if (parent->isDiscrete) {
            if (!multiplyConfigurations(configurations, simulatedLevels(*parent), std::numeric_limits<uint64_t>::max()))
                configurations = std::numeric_limits<uint64_t>::max();
        } else {
            unoccupied.coefficients[id] = 1.0;
        }
    }
    unoccupied.intercept = 10.0;
    unoccupied.variance = 1.0;
    unoccupied.standardDeviation = 1.0;
    unoccupied.mean = 0.0;
    for (auto it = parameters.begin(); it != parameters.end();)
        it = it->first >= 1 && it->first <= configurations ? parameters.erase(it) : std::next(it);
    fittedConfigurations = configurations;
    hasUnoccupied = true;
    fitCurrent = false;
}

void CtsBNLearnNode::setParameters(unsigned configuration, std::unique_ptr<RegressionParameters> record) {
    parameters[configuration] = adoptParameters(std::move(record));
    fitCurrent = false;
}

void CtsBNLearnNode::copyFittedModelTo(const std::string& prefix, Node& target, Network& source, Network& targetNetwork,
                                       bool usePrefix) {
    target.copyParametersFrom(parameters, prefix, source, targetNetwork, usePrefix);
    if (auto* cts = dynamic_cast<CtsBNLearnNode*>(&target))
        if (hasUnoccupied) cts->copyUnoccupiedFrom(*this, prefix, source, targetNetwork, usePrefix);
}

namespace {

// intercept, variance, standard deviation and coefficients (under the ids of
// the target network's nodes of the same names); the mean is not copied.
void copyRecord(const RegressionParameters& from, RegressionParameters& record, const std::string& prefix,
                Network& sourceNetwork, Network& targetNetwork, bool usePrefix) {
    record.coefficients.clear();
    record.intercept = from.intercept;
    record.variance = from.variance;
    record.standardDeviation = from.standardDeviation;
    for (const auto& [id, value] : from.coefficients) {
        std::string parentName = sourceNetwork.getNode(id)->name;
        if (usePrefix) parentName = prefix + "-" + parentName;
        unsigned number = targetNetwork.allNodeData->getDataNumber(parentName);
        record.coefficients[targetNetwork.getNode(number)->nodeId] = value;
    }
}

}  // namespace

void CtsBNLearnNode::copyParametersFrom(const std::map<unsigned, RegressionParameters*>& source, const std::string& prefix,
                                        Network& sourceNetwork, Network& targetNetwork, bool usePrefix) {
    for (const auto& [c, from] : source) {
        auto existing = parameters.find(c);
        RegressionParameters* record;
        if (existing != parameters.end()) {
            record = existing->second;
        } else {
            record = newParameters();
            record->mean = 0.0;
        }
        copyRecord(*from, *record, prefix, sourceNetwork, targetNetwork, usePrefix);
        parameters[c] = record;
    }
    fitCurrent = false;
}

// The configurations the source shares one record for: this node's records
// of those configurations take its numbers (keeping their means, as a copy
// record by record would), and the others share a copy of it, with mean 0.0
// unless this node had such a record already.
void CtsBNLearnNode::copyUnoccupiedFrom(const CtsBNLearnNode& source, const std::string& prefix, Network& sourceNetwork,
                                        Network& targetNetwork, bool usePrefix) {
    for (auto& [c, record] : parameters)
        if (c >= 1 && c <= source.fittedConfigurations && !source.parameters.count(c))
            copyRecord(source.unoccupied, *record, prefix, sourceNetwork, targetNetwork, usePrefix);
    if (!hasUnoccupied) unoccupied.mean = 0.0;
    copyRecord(source.unoccupied, unoccupied, prefix, sourceNetwork, targetNetwork, usePrefix);
    fittedConfigurations = std::max(fittedConfigurations, source.fittedConfigurations);
    hasUnoccupied = true;
    fitCurrent = false;
}

}  // namespace tarnwick

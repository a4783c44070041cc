#pragma once
// A continuous node of a bnlearn network: for every configuration of its
// discrete parents, a normal linear regression on its continuous parents.

#include <limits>
#include <utility>
#include <vector>

#include "nodes/cts_node.hpp"

namespace tarnwick {

struct CandidateFit;

class CtsBNLearnNode : public CtsNode {
public:
    using CtsNode::CtsNode;

    double prepareAndCalculateScore(const ScoreContext& context) override;
    double calculateScore(const ScoreContext& context) override;
    void clearModel() override { clearParameters(); }
    // The scores of candidate parent sets of this node, each `base` with one
    // parent more, fitted side by side from the search's cache
    // (nodes/candidate_fits.hpp): scores[j] is the score the node would have
    // with candidates[j]'s parents, where the candidate comes back `fitted`;
    // the others are left to a fit of their own. Sets no parents and leaves
    // the node's model alone. With a finite `floor`, a candidate whose score
    // provably cannot exceed it may come back `pruned` instead: scores[j] is
    // then a bound, at least its score and at most the floor.
    void scoreCandidates(const ScoreContext& context, const std::map<unsigned, Node*>& base,
                         std::vector<CandidateFit>& candidates, std::vector<double>& scores,
                         double floor = -std::numeric_limits<double>::infinity());

    // Set on the stand-in nodes that score candidate parent sets during a
    // search (see scoring_twin.hpp): they leave the search's record of
    // fitted nodes alone and print no warning, and `sawZeroVariance` tells
    // whether their last score met a zero variance.
    bool scoringTwin = false;
    bool sawZeroVariance = false;

    void simulateValue(bool snpIntegers) override;
    // The regression a value of configuration c is drawn from; its
    // coefficients pair in order with the continuous parents listed (parent
    // order). Fatal when the node has no record for c or the coefficients
    // do not fit the parents.
    const RegressionParameters& simulationRecord(unsigned c, std::vector<const Node*>& coefficientParents) const;
    // A value about the mean mu with standard deviation sd, from one draw of
    // the generator (none when sd is 0); false, with the value 0, when it
    // cannot be simulated (mu or sd not finite, or a draw of 0 or 32767).
    static bool drawValue(double mu, double sd, double& value);
    // A simulated SNP value as a whole number of alleles: clamped to [0, 2]
    // and rounded to the nearest integer.
    static double snpInteger(double value);
    void setDefaultParameters() override;
    void setParameters(unsigned configuration, std::unique_ptr<RegressionParameters> record) override;
    void copyFittedModelTo(const std::string& prefix, Node& target, Network& source, Network& targetNetwork,
                           bool usePrefix) override;
    void copyParametersFrom(const std::map<unsigned, RegressionParameters*>& source, const std::string& prefix,
                            Network& sourceNetwork, Network& targetNetwork, bool usePrefix) override;
    // The source's shared record of the configurations without a record of
    // their own, copied as copyParametersFrom copies the others.
    void copyUnoccupiedFrom(const CtsBNLearnNode& source, const std::string& prefix, Network& sourceNetwork,
                            Network& targetNetwork, bool usePrefix);

private:
    double finishScore(double score, std::vector<std::pair<double, uint64_t>>& varianceCounts, uint64_t skipped,
                       size_t covariates, const std::map<unsigned, Node*>& parents, const ScoreContext& context,
                       bool bound = false, uint32_t configurations = 0) const;
    // The part of a candidate's score its configurations give, as the score
    // of a fit of one set takes it, with its (variance, individuals) pairs;
    // `walked` when some configuration would be walked individual by
    // individual, `poisoned` when some variance is 0 or NaN (and
    // `zeroVariance` when 0).
    double configurationsScore(const CandidateFit& fit, std::vector<std::pair<double, uint64_t>>& varianceCounts,
                               bool& walked, bool& poisoned, bool& zeroVariance) const;
    // At least the score of a candidate whose residual sums of squares are
    // at least fit.residualSums; not finite when there is no such bound.
    double boundedScore(const CandidateFit& fit, const ScoreContext& context) const;
    std::vector<const Node*> coefficientParents_;   // simulateValue's scratch
};

}  // namespace tarnwick

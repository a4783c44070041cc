#pragma once
// A continuous node of a bnlearn network: for every configuration of its
// discrete parents, a normal linear regression on its continuous parents.

#include "nodes/cts_node.hpp"

namespace tarnwick {

class CtsBNLearnNode : public CtsNode {
public:
    using CtsNode::CtsNode;

    double prepareAndCalculateScore(Network& network) override;
    double calculateScore(Network& network) override;
    void clearModel() override { clearParameters(); }

    // Set on the stand-in nodes that score candidate parent sets during a
    // search (see scoring_twin.hpp): they leave the search's record of
    // fitted nodes alone and print no warning, and `sawZeroVariance` tells
    // whether their last score met a zero variance.
    bool scoringTwin = false;
    bool sawZeroVariance = false;

    void simulateValue(bool snpIntegers) override;
    void setDefaultParameters() override;
    void setParameters(unsigned configuration, std::unique_ptr<RegressionParameters> record) override;
    void copyFittedModelTo(const std::string& prefix, Node& target, Network& source, Network& targetNetwork,
                           bool usePrefix) override;
    void copyParametersFrom(const std::map<unsigned, RegressionParameters*>& source, const std::string& prefix,
                            Network& sourceNetwork, Network& targetNetwork, bool usePrefix) override;
};

}  // namespace tarnwick

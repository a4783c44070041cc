#pragma once
// A network scored by the Bayesian marginal likelihood of the conditional
// Gaussian network under priors built from the imaginary sample size.

#include <map>
#include <memory>
#include <string>

#include "network/network.hpp"

namespace tarnwick {

// The continuous joint prior of one joint configuration of the discrete nodes.
struct ContinuousJointPrior {
    std::map<unsigned, double> means;
    std::map<unsigned, double> variances;
    std::map<unsigned, std::map<unsigned, double>> covariances;
    std::string label;
};

class NetworkDeal : public Network {
public:
    NetworkDeal(AllNodeData* allNodeData, unsigned scoreType) : Network(allNodeData, scoreType, kFixNone) {}
    ~NetworkDeal() override;

    double calculateScore() override;
    void calculatePosteriors() override;
    void prepareDealPosteriors() override { calculatePosteriors(); }
    void buildParameterLabels() override;
    void outputPriors(const std::string& fileName) override;
    void outputPosteriors(const std::string& fileName) override;
    std::string getNetworkType() const override { return "deal"; }
    std::string getScoreTypeName() const override { return "deal standard"; }
    void addNodeForData(unsigned nodeId) override;

    ContinuousJointPrior* getContinuousJointPrior(unsigned jointIndex);
    double covarianceInJointPrior(const ContinuousJointPrior& record, unsigned a, unsigned b) const;

    std::map<unsigned, double> discreteJointPrior;
    std::map<unsigned, std::string> jointConfigurationLabels;
    std::map<unsigned, std::unique_ptr<ContinuousJointPrior>> continuousJointPriors;
    std::map<unsigned, std::string> continuousNodeNames;
};

}  // namespace tarnwick

#pragma once
// A discrete node of a deal network: Dirichlet priors from the imaginary
// sample size, posteriors by counting, and the BDe score.

#include <map>

#include "nodes/discrete_node.hpp"

namespace tarnwick {

class NetworkDeal;

class DiscreteDealNode : public DiscreteNode {
public:
    using DiscreteNode::DiscreteNode;

    double prepareAndCalculateScore(Network& network) override;
    double calculateScore(Network& network) override;
    void clearModel() override;

    void setUpMasterPrior(NetworkDeal& network);
    void setUpLocalPrior();
    void calculateLocalPosterior();

    std::map<unsigned, double> masterPrior;
    std::map<unsigned, std::map<unsigned, double>> localPrior;
    std::map<unsigned, std::map<unsigned, double>> localPosterior;
};

}  // namespace tarnwick

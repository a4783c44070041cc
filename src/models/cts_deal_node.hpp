#pragma once
// A continuous node of a deal network: for every configuration of its
// discrete parents a Normal-inverse-Gamma prior on its regression, derived
// from the continuous joint prior, and the conjugate posterior.

#include <map>
#include <memory>
#include <vector>

#include "nodes/cts_node.hpp"

namespace tarnwick {

class NetworkDeal;

using Vector = std::vector<double>;
using Matrix = std::vector<std::vector<double>>;

struct CtsMasterPrior {
    Vector means;
    Matrix phi;
    double nu = 0;
};

struct LocalParameterPrior {
    Vector mu;
    double phi = 0;
    double rho = 0;
    Matrix tau;
    Matrix tauInverse;
};

struct LocalParameterPosterior {
    Vector mu;
    double phi = 0;
    double rho = 0;
    Matrix tau;
};

class CtsDealNode : public CtsNode {
public:
    using CtsNode::CtsNode;

    double prepareAndCalculateScore(Network& network) override;
    double calculateScore(Network& network) override;
    void clearModel() override;
    void addToContinuousJointPrior(ContinuousJointPrior& record) override;

    void setUpMasterPrior(NetworkDeal& network);
    void setUpLocalPrior();
    void calculateLocalPosterior();
    void calculateObservationStatistics();

    std::map<unsigned, std::unique_ptr<CtsMasterPrior>> masterPriors;
    std::map<unsigned, std::unique_ptr<LocalParameterPrior>> localPriors;
    std::map<unsigned, std::unique_ptr<LocalParameterPosterior>> localPosteriors;
    std::map<unsigned, unsigned> observationCounts;
    std::map<unsigned, std::vector<Vector>> observationRows;
    std::map<unsigned, std::vector<Vector>> designColumns;
    std::map<unsigned, Vector> responses;
};

}  // namespace tarnwick

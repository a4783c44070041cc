// The deal network: its node classes and its score.

#include "network/network_deal.hpp"

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "models/cts_deal_node.hpp"
#include "models/discrete_deal_node.hpp"

namespace tarnwick {

namespace {
std::unique_ptr<Node> makeDiscrete(const std::string& name, DiscreteData* d) {
    return std::make_unique<DiscreteDealNode>(name, d);
}
std::unique_ptr<Node> makeContinuous(const std::string& name, CtsData* d) {
    return std::make_unique<CtsDealNode>(name, d);
}
}  // namespace

NetworkDeal::~NetworkDeal() = default;

void NetworkDeal::addNodeForData(unsigned nodeId) { addNodeForDataWith(nodeId, makeDiscrete, makeContinuous); }

double NetworkDeal::calculateScore() {
    if (!isValid()) fatalError(cat("Attempt to evaluate an invalid network!\n", getStructureString(300), "\n"));
    // Must come before the loop, so that the nodes are scored with posteriors brought up to date
    // for the present edges.
    calculatePosteriors();
    double score = 0;
    for (auto& [id, node] : nodes) score += node->prepareAndCalculateScore(*this);
    return score;
}

// Makes an empty record on the first request for a configuration and returns the same one
// afterwards. The map owns it; the pointer stays good while its entry remains, even as other
// configurations are added.
ContinuousJointPrior* NetworkDeal::getContinuousJointPrior(unsigned jointIndex) {
    auto& record = continuousJointPriors[jointIndex];
    if (!record) record = std::make_unique<ContinuousJointPrior>();
    return record.get();
}

// A covariance may be stored under either order of its two nodes, so both are tried. With only
// covariances[2][5] = 0.3 stored, asking for (5, 2) finds nothing under 5, then finds 0.3 under 2.
double NetworkDeal::covarianceInJointPrior(const ContinuousJointPrior& record, unsigned a, unsigned b) const {
    if (a == b) {
        auto v = record.variances.find(a);
        // A missing variance stops the run, unlike a missing covariance: each node asked about
        // must have had its variance entered in the record.
        if (v == record.variances.end()) fatalError("Problem finding variance in joint prior!");
        return v->second;
    }
    auto row = record.covariances.find(a);
    if (row != record.covariances.end()) {
        auto e = row->second.find(b);
        if (e != row->second.end()) return e->second;
    }
    row = record.covariances.find(b);
    if (row != record.covariances.end()) {
        auto e = row->second.find(a);
        if (e != row->second.end()) return e->second;
    }
    // A pair stored in neither order counts as uncorrelated.
    return 0.0;
}

}  // namespace tarnwick

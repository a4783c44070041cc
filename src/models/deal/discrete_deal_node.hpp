#pragma once
// A discrete node of a deal network: Dirichlet priors from the imaginary
// sample size, posteriors by counting, and the BDe score.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "nodes/discrete_node.hpp"

namespace tarnwick {

class NetworkDeal;

class DiscreteDealNode : public DiscreteNode {
public:
    using DiscreteNode::DiscreteNode;

    double prepareAndCalculateScore(const ScoreContext& context) override;
    // The BDe score from localPrior and localPosterior.
    double calculateScore(const ScoreContext& context) override;
    void clearModel() override;

    // masterPrior[c] = N * the joint prior mass of the configurations that
    // agree with configuration c of the node and its parents.
    void setUpMasterPrior(NetworkDeal& network);
    // localPrior[p][i] = masterPrior of the configuration (level i, parent configuration p).
    void setUpLocalPrior();
    // localPosterior = localPrior plus the counts of the included individuals.
    void calculateLocalPosterior();

    std::map<unsigned, double> masterPrior;
    std::map<unsigned, std::map<unsigned, double>> localPrior;
    std::map<unsigned, std::map<unsigned, double>> localPosterior;

    // Set by a network inside a search (0 otherwise): counts taken under the
    // same number for the same parents are taken again; up to reuseSlots of
    // them are kept.
    uint64_t reuseGeneration = 0;
    size_t reuseSlots = 4;

private:
    // Counts of the included individuals by configuration index (entry c - 1).
    const std::vector<uint32_t>& configurationCounts();
    void countInto(std::vector<uint32_t>& counts) const;

    struct CountSlot {
        std::vector<std::pair<unsigned, unsigned>> key;   // (id, levels) of the node and its parents
        std::vector<uint32_t> counts;
        uint64_t generation = 0;
        uint64_t lastUse = 0;
        bool valid = false;
    };
    std::vector<CountSlot> slots_;
    uint64_t useClock_ = 0;
    std::vector<std::pair<unsigned, unsigned>> keyScratch_;
    std::vector<uint32_t> countScratch_;
    std::vector<double> sumScratch_;
    std::vector<std::pair<int, uint32_t>> digitScratch_;   // (discrete position, radix) of every parent
};

}  // namespace tarnwick

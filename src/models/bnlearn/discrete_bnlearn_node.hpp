#pragma once
// A discrete node of a bnlearn network: a multinomial distribution for every
// configuration of its parents, estimated by counting.

#include <map>
#include <vector>

#include "nodes/discrete_node.hpp"

namespace tarnwick {

class DiscreteBNLearnNode : public DiscreteNode {
public:
    using DiscreteNode::DiscreteNode;

    double prepareAndCalculateScore(Network& network) override;
    double calculateScore(Network& network) override;
    void clearModel() override;

    void simulateValue(bool snpIntegers) override;
    void setDefaultParameters() override;
    void copyFittedModelTo(const std::string& prefix, Node& target, Network& source, Network& targetNetwork,
                           bool usePrefix) override;
    void setCounts(const std::map<unsigned, unsigned>& counts, const std::map<unsigned, unsigned>& parentCounts) override;
    void copyLevelsFrom(Node& source) override;
    std::map<std::string, unsigned> getLevelCodes() const override { return data->getLevelCodes(); }
    void setCumulativeProbabilities(unsigned parentConfiguration, const std::map<unsigned, double>& cumulative) override;
    unsigned getSimulationLevels() const override { return simulationLevels; }
    void setSimulationLevels(unsigned l) override { simulationLevels = l; }

    // Counts every individual the network does not exclude (from the
    // search's cache of compact columns when one is given).
    void countConfigurations(const struct ScoringCache* cache = nullptr);
    // configurationCounts[c] / parentConfigurationCounts[p]; 0 without a count.
    double conditionalProbability(unsigned configuration, unsigned parentConfiguration) const;

    // The counts by configuration index and by parent-configuration index
    // (only configurations seen have entries).
    const std::map<unsigned, unsigned>& configurationCounts() const;
    const std::map<unsigned, unsigned>& parentConfigurationCounts() const;

    unsigned dataCount = 0;
    std::map<unsigned, std::map<unsigned, double>> cumulativeProbabilities;
    unsigned simulationLevels = 0;

private:
    // The counts of the last counting, as (configuration, count) in
    // increasing configuration order; parent configurations follow from the
    // configuration index (a block of `countedLevels_` per parent configuration).
    std::vector<std::pair<uint64_t, uint32_t>> observed_;
    unsigned countedLevels_ = 1;
    bool countedWithParents_ = false;
    // Counts set from outside (copied models) are kept as given.
    bool countsFromMaps_ = false;
    mutable std::map<unsigned, unsigned> configurationCounts_;
    mutable std::map<unsigned, unsigned> parentConfigurationCounts_;
    mutable bool mapsValid_ = true;
    std::vector<uint32_t> flatCounts_;

    bool countFromCache(const ScoringCache& cache);
    void collectObserved(uint64_t configurations);
};

}  // namespace tarnwick

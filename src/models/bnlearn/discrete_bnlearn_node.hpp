#pragma once
// A discrete node of a bnlearn network: a multinomial distribution for every
// configuration of its parents, estimated by counting.

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "nodes/discrete_node.hpp"

namespace tarnwick {

class DiscreteBNLearnNode : public DiscreteNode {
public:
    using DiscreteNode::DiscreteNode;

    double prepareAndCalculateScore(const ScoreContext& context) override;
    double calculateScore(const ScoreContext& context) override;
    void clearModel() override;

    void simulateValue(bool snpIntegers) override;
    void setDefaultParameters() override;
    void copyFittedModelTo(const std::string& prefix, Node& target, Network& source, Network& targetNetwork,
                           bool usePrefix) override;
    void setCounts(const CountsByConfiguration& counts, const CountsByConfiguration& parentCounts) override;
    void setCumulativeProbabilities(unsigned parentConfiguration, const std::map<unsigned, double>& cumulative) override;
    unsigned getSimulationLevels() const override { return simulationLevels; }
    void setSimulationLevels(unsigned l) override { simulationLevels = l; }

    // Counts every individual the network does not exclude (from the
    // search's cache of compact columns when one is given).
    void countConfigurations(const struct ScoringCache* cache = nullptr);
    // configurationCounts[c] / parentConfigurationCounts[p]; 0 without a count.
    double conditionalProbability(uint64_t configuration, uint64_t parentConfiguration) const;

    // The counts by configuration index and by parent-configuration index
    // (only configurations seen have entries).
    const CountsByConfiguration& configurationCounts() const;
    const CountsByConfiguration& parentConfigurationCounts() const;

    // Set on a stand-in node that scores candidate parent sets for a node of
    // the network: that node's parents. Candidates that add one parent to
    // them are counted over a kept column of their configurations.
    const std::map<unsigned, Node*>* baseParents = nullptr;
    // Set on such a stand-in while it scores a candidate: the parents that
    // the candidates asked next will add to baseParents, in their order.
    // Counting this candidate may count some of them in the same pass and
    // keep their counts for when they are asked.
    const std::vector<const Node*>* upcomingParents = nullptr;
    // The simulation distribution for each parent configuration: cumulative
    // probabilities of levels 1 .. r-1 (the last level takes the rest), from
    // setDefaultParameters, setCumulativeProbabilities or, on first use, the
    // counts. It changes only through those two operations, which keep the
    // node's draw tables in step with it.
    const std::map<unsigned, std::map<unsigned, double>>& cumulativeProbabilities() const;
    unsigned dataCount = 0;
    unsigned simulationLevels = 0;

    // The entry of cumulativeProbabilities for one parent configuration as
    // flat lists, so that a draw scans contiguous numbers.
    struct DrawTable {
        std::vector<unsigned> levels;
        std::vector<double> cumulative;
        unsigned fallback = 1;   // the level when no cumulative value holds the draw
    };
    // The table of a parent configuration, its distribution made from the
    // counts on first use when none was given. For a configuration index
    // below kMostDrawSlots it stays valid until the distributions are changed
    // (setCumulativeProbabilities, setDefaultParameters); a larger index gets
    // a table that the next such call replaces.
    static constexpr size_t kMostDrawSlots = size_t{1} << 20;
    const DrawTable& drawTableFor(unsigned parentConfiguration);
    // The first level whose cumulative probability is at least u.
    static unsigned drawLevel(const DrawTable& table, double u) {
        for (size_t k = 0; k < table.cumulative.size(); ++k)
            if (u <= table.cumulative[k]) return table.levels[k];
        return table.fallback;
    }

private:
    // The distribution of a parent configuration never given one: the
    // conditional probabilities of the counts, or the marginal distribution
    // when the configuration was never seen.
    std::map<unsigned, double> distributionFromCounts(unsigned parentConfiguration);
    void forgetDrawTables();

    // What only simulation uses, made on its first use: a search over a
    // genome scores hundreds of thousands of nodes that never simulate.
    struct Simulation {
        std::map<unsigned, std::map<unsigned, double>> cumulativeProbabilities;
        std::vector<uint32_t> drawSlots;   // parent configuration -> 1 + index into drawTables, 0 = none yet
        std::deque<DrawTable> drawTables;   // a deque: tables keep their place as more are added
        DrawTable farTable;                 // for configuration indexes too large for a slot
    };
    Simulation& simulation();
    std::unique_ptr<Simulation> simulation_;

    // The counts as maps, for output, simulation and copies: made from
    // observed_ on first use after a counting, or set from outside.
    struct CountMaps {
        CountsByConfiguration configurationCounts;
        CountsByConfiguration parentConfigurationCounts;
    };
    const CountMaps& countMaps() const;
    mutable std::unique_ptr<CountMaps> countMaps_;

    // The counts of the last counting, as (configuration, count) in
    // increasing configuration order; parent configurations follow from the
    // configuration index (a block of `countedLevels_` per parent configuration).
    std::vector<std::pair<uint64_t, uint32_t>> observed_;
    unsigned countedLevels_ = 1;
    // The last counting was refused: the configurations overflow the 64-bit
    // index, and the score is not finite.
    bool tooManyConfigurations_ = false;
    bool countedWithParents_ = false;
    // Counts set from outside (copied models) are kept as given.
    bool countsFromMaps_ = false;
    mutable bool mapsValid_ = true;

    bool countFromCache(const ScoringCache& cache);
    void countPair(const ScoringCache& cache, const uint8_t* const* columns, const uint32_t* radices,
                   uint64_t configurations);
    bool countOnBase(const ScoringCache& cache, const uint8_t* const* columns, const uint32_t* radices, size_t digits,
                     uint64_t configurations);
    void countAdded(const ScoringCache& cache, const uint16_t* narrow, const uint32_t* wide, uint32_t baseSize,
                    const unsigned* held, size_t h, unsigned addedId, const uint8_t* added, uint32_t levels,
                    std::vector<uint32_t>& counts);
    void collectObserved(uint64_t configurations);
};

}  // namespace tarnwick

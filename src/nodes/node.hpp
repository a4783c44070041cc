#pragma once
// The nodes folder: the node of a network over one variable, its parents and
// walks over individuals, and the fits shared by the model families.
//
// A network node: one variable of the data store, its parents, the walk over
// the configurations of its discrete parents, and the local model of the
// network kind it belongs to (the model classes derive from the classes here).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/bit_vector.hpp"
#include "frame/on_demand_map.hpp"
#include "nodes/configuration_count.hpp"
#include "nodes/imputation_regression.hpp"
#include "nodes/regression_parameters.hpp"

namespace tarnwick {

struct Data;
struct DiscreteData;
struct CtsData;
struct NoData;
class Network;
struct CtsJointPrior;
struct ScoreContext;

struct EdgeTest {
    double chiSquare = 0;
    int32_t degreesOfFreedom = 0;
};

class Node {
public:
    explicit Node(std::string name) : name(std::move(name)) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- data and kind ----
    virtual unsigned getDataInputNumber() const { return 0; }
    virtual void fitParameters() {}
    virtual unsigned getNumberOfLevels() const { return 1; }
    virtual unsigned getLevel() const { return 1; }
    virtual unsigned getRandomLevel() { return 1; }

    // ---- main iteration over individuals ----
    virtual void loadLevel() {}
    virtual void startIteration() {}
    virtual void nextIteration() {}
    virtual bool isExcluded() const { return false; }
    virtual bool iterationEnded() const { return true; }

    // ---- impute iteration ----
    virtual void startImputeIteration() {}
    virtual void nextImputeIteration() {}
    virtual bool isImputeValueMissing() const { return false; }
    virtual double getImputeValue() const { return 0.0; }
    virtual unsigned getImputeLevel() const { return 1; }

    // ---- scan iteration ----
    virtual void startScanIteration() {}
    virtual void nextScanIteration() {}
    virtual bool isScanValueMissing() const { return false; }
    virtual double getScanValue() const { return 0.0; }
    virtual unsigned getScanLevel() const { return 1; }

    virtual void setImputeValue(double, bool) {}
    virtual void setImputeLevel(unsigned, bool) {}

    // ---- continuous summaries ----
    virtual double calculateStandardDeviation() { return 0.0; }
    virtual double getStandardDeviation() const { return 0.0; }
    virtual double getMean() { return 0.0; }
    virtual double getRandomObservedValue() { return 0.0; }

    // ---- imputation support (continuous nodes) ----
    // The node's value at the impute or scan position less the intercept and
    // the subtracted parents' terms of the regression of the configuration
    // its discrete parents have there.
    virtual double imputationAdjustment(const ImputationRegression&, ImputationPosition) const { return 0.0; }
    // The sample standard deviation of that quantity over the individuals
    // the network does not exclude, every parent at its own value.
    virtual double imputationMoments(const ImputationRegression&) const { return 0.0; }

    // ---- random filling and imputed flags ----
    virtual void imputeMissingRandomly() {}
    virtual void resetImputedFlags() {}
    virtual void acceptImputedValues() {}

    virtual RegressionParameters* getParameters(unsigned) { return nullptr; }

    // ---- levels ----
    virtual void setLevelByName(const std::string&) {}
    virtual void setLevel(unsigned) {}
    virtual void setFixed(bool) {}
    virtual bool isFixed() const { return false; }
    virtual std::string getLevelName(unsigned) const { return ""; }
    virtual unsigned getLevelCode(const std::string&) { return 0; }

    // ---- models ----
    // The score from the model as it stands, and the score after fitting the
    // model afresh, under the context the network hands over.
    virtual double calculateScore(const ScoreContext&) { return 0.0; }
    virtual double prepareAndCalculateScore(const ScoreContext&) { return 0.0; }
    virtual std::string getTypeCode() const { return "NA"; }
    virtual void excludeOtherLevels(BitVector&) const {}
    virtual void addMissingFlags(BitVector&) const {}
    virtual unsigned getNumberOfValues() const { return 0; }
    virtual CtsData* getCtsData() const { return nullptr; }
    virtual DiscreteData* getDiscreteData() const { return nullptr; }
    virtual Data* getData() const { return nullptr; }
    virtual bool isFactor() const { return false; }
    virtual bool isFactorLevel() const { return false; }
    virtual std::string getFactorName() const { return ""; }
    virtual std::string getFactorLevelName() const { return ""; }
    virtual void clearCache() {}
    virtual void addToCtsJointPrior(CtsJointPrior&) {}
    virtual void clearModel() {}
    virtual bool isSnp() const { return false; }
    virtual void setSnp(bool) {}

    // ---- simulation support ----
    virtual void simulateValue(bool /*snpIntegers*/) {}
    virtual void copyFittedModelTo(const std::string& /*prefix*/, Node& /*target*/, Network& /*source*/,
                                   Network& /*target*/, bool /*usePrefix*/) {}
    virtual void copyLevelsFrom(Node&) {}
    virtual unsigned isNoDataDiscrete() const { return 0; }
    virtual unsigned getSimulationLevels() const { return 1; }
    virtual void setSimulationLevels(unsigned) {}
    virtual void setDefaultParameters() {}
    virtual std::map<std::string, unsigned> getLevelCodes() const { return {}; }
    virtual void setParameters(unsigned, std::unique_ptr<RegressionParameters>) {}
    virtual void copyParametersFrom(const std::map<unsigned, RegressionParameters*>& /*source*/,
                                    const std::string& /*prefix*/, Network& /*source*/, Network& /*target*/,
                                    bool /*usePrefix*/) {}
    virtual void setCounts(const CountsByConfiguration&, const CountsByConfiguration&) {}
    virtual void setCumulativeProbabilities(unsigned, const std::map<unsigned, double>&) {}
    virtual void setCurrentValue(double) {}
    virtual double getCurrentValue() const { return 0.0; }
    virtual unsigned getNumberOfParameters() const { return 0; }

    // ---- non-virtual ----
    void addParent(Node* parent) { parents[parent->nodeId] = parent; }
    std::string getDisplayName() const;
    const std::string& getName() const { return name; }

    // Configuration indexing: 0 without parents, else 1 + a mixed-radix
    // number of the discrete parents' levels; the configuration index puts
    // the node's own level as the fastest digit.
    unsigned parentConfigurationIndex() const;
    unsigned configurationIndex() const;
    void resetConfiguration();
    bool nextConfiguration();
    bool nextParentConfiguration();

    std::vector<unsigned> getCtsParentIds() const;
    // Labels of the parent configurations and configurations, for output.
    void buildLabels();

    // Gives a node of another network the same parents (by id, or by name
    // with an optional prefix), factors bringing their level nodes.
    void copyParentsTo(Node& target, Network& targetNetwork) const;
    void copyParentsByName(const std::string& prefix, Node& target, Network& targetNetwork, bool usePrefix) const;

    // Members are ordered for a small object: a genome network holds one
    // node per SNP. The test results and labels are kept only for the nodes
    // that get them (tests and parameter output), in maps made on demand.
    std::string name;
    std::string displayName;
    std::map<unsigned, Node*> parents;
    OnDemandMap<unsigned, EdgeTest> edgeTests;
    OnDemandMap<unsigned, std::string> parentConfigurationLabels;
    OnDemandMap<unsigned, std::string> configurationLabels;
    // The network's list of individuals left out and its generation
    // (network/network.hpp), which caches built for a list compare both.
    const BitVector* excludedIndividuals = nullptr;
    uint32_t excludedGeneration = 0;
    unsigned nodeId = 0;
    bool mark = false;
    bool isDiscrete = false;
    bool zeroVarianceWarned = false;

private:
    std::string parentConfigurationLabel() const;
};

}  // namespace tarnwick

#pragma once
// A node whose variable is continuous (factor indicators included): the
// regressions on its continuous parents, one per configuration of its
// discrete parents, and the iterations over individuals.

#include "data/data.hpp"
#include "nodes/node.hpp"

namespace tarnwick {

class CtsNode : public Node {
public:
    CtsNode(std::string name, CtsData* data) : Node(std::move(name)), data(data) {}

    unsigned getDataInputNumber() const override { return data->dataInputNumber; }
    // The regression fit for every configuration of the discrete parents.
    void fitParameters() override;

    void startImputeIteration() override { imputePosition = 0; }
    void nextImputeIteration() override { ++imputePosition; }
    bool isImputeValueMissing() const override { return data->missing[imputePosition]; }
    double getImputeValue() const override { return data->values[imputePosition]; }
    void startScanIteration() override { scanPosition = 0; }
    void nextScanIteration() override { ++scanPosition; }
    bool isScanValueMissing() const override { return data->missing[scanPosition]; }
    double getScanValue() const override { return data->values[scanPosition]; }
    void setImputeValue(double value, bool clearMissing) override;

    double calculateStandardDeviation() override;
    double getStandardDeviation() const override { return standardDeviation; }
    double getMean() override;
    double getRandomObservedValue() override;
    double imputationAdjustment(const ImputationRegression& regression, ImputationPosition where) const override;
    double imputationMoments(const ImputationRegression& regression) const override;

    void imputeMissingRandomly() override;
    void resetImputedFlags() override { data->resetImputedFlags(); }
    void acceptImputedValues() override;

    RegressionParameters* getParameters(unsigned configuration) override;
    // The regression of a configuration of the discrete parents: its own
    // record, or the shared record of the configurations that no individual
    // of the last fit has; null when the node has neither.
    const RegressionParameters* findParameters(uint64_t configuration) const;
    // The number of configurations the records describe (0 when none).
    uint64_t describedConfigurations() const;
    // Whether every configuration, occupied or not, gets a record of its own
    // in `parameters` (models that read the records of every configuration).
    virtual bool recordsForEveryConfiguration() const { return false; }

    std::string getTypeCode() const override { return "c"; }
    void addMissingFlags(BitVector& flags) const override;
    unsigned getNumberOfValues() const override { return static_cast<unsigned>(data->values.size()); }
    CtsData* getCtsData() const override { return data; }
    Data* getData() const override { return data; }
    bool isFactor() const override { return data->isFactor; }
    bool isFactorLevel() const override { return data->isFactorLevel; }
    std::string getFactorName() const override { return data->factorName; }
    std::string getFactorLevelName() const override { return data->factorLevelName; }
    bool isSnp() const override { return data->isSnp; }
    void setSnp(bool s) override { data->isSnp = s; }
    void setCurrentValue(double v) override { currentValue = v; }
    double getCurrentValue() const override { return currentValue; }
    unsigned getNumberOfParameters() const override;

    void resetFitColumns(size_t n, const double* y, const uint32_t* configuration);
    // The number of configurations of the discrete parents, or 0 when the
    // fit cannot number them with its 32-bit index; such a fit leaves
    // `tooManyConfigurations` set.
    uint64_t fittableConfigurations() const;
    void refuseFit();
    // The fit itself, over fitColumns, for `configurations` configurations.
    void fitFromColumns(uint64_t configurations);
    bool fitFromCrossProducts(const struct ScoringCache& cache);

    // A record owned by this node, reused after the model is cleared.
    RegressionParameters* newParameters();
    // Takes ownership of a record made elsewhere; it stays in use.
    RegressionParameters* adoptParameters(std::unique_ptr<RegressionParameters> record);
    // Empties `parameters` and `individualConfigurations`; the records go
    // back to the node's pool.
    void clearParameters();

    // Fits from a search's cache: compact columns of the included
    // individuals, or the cross-products when every parent is continuous.
    // False when the cache does not hold what this node needs.
    bool fitFromCache(const struct ScoringCache& cache);

    // What the last fit read, one entry per individual it walked: the
    // response, the covariates in parent order, and each individual's
    // configuration (0 = left out; null = every individual in configuration 1).
    struct FitColumns {
        size_t n = 0;
        const double* y = nullptr;
        std::vector<const double*> x;
        const uint32_t* configuration = nullptr;
        // Each individual's slot in the fit's tables (0 = left out); null
        // when the slots are the configurations themselves.
        const uint32_t* slot = nullptr;
    };
    FitColumns fitColumns;
    // Per slot of the last fit (index 0 unused): its configuration, its
    // individuals, residual sum of squares and record (null when no
    // individual has it), for scores that need no second pass. The slots
    // are the configurations when there are no more of them than
    // individuals, else the configurations that occur, in increasing order.
    std::vector<uint32_t> fitKeys;
    std::vector<uint32_t> fitCounts;
    std::vector<double> fitResidualSums;
    std::vector<RegressionParameters*> fitRecords;
    std::vector<uint32_t> fitSlotColumn;
    bool fitCurrent = false;
    // The last fit was refused because the discrete parents have too many
    // configurations (more than the index numbers), or because its tables
    // could not be allocated: no parameters, and a score that is not finite.
    bool tooManyConfigurations = false;

    // The records of the configurations that occur (or that were set from
    // outside). Configurations 1 .. fittedConfigurations without a record
    // share `unoccupied` when hasUnoccupied is set: after a fit, the fit of
    // no individuals (every number not finite); after default parameters,
    // the default record. A fit's cost and memory thus follow the
    // configurations that occur, at most the number of individuals.
    std::map<unsigned, RegressionParameters*> parameters;
    uint64_t fittedConfigurations = 0;
    bool hasUnoccupied = false;
    RegressionParameters unoccupied;
    std::vector<uint32_t> cacheConfigurations;
    std::vector<std::unique_ptr<RegressionParameters>> ownedParameters;
    size_t parametersInUse = 0;
    std::vector<uint32_t> individualConfigurations;
    double currentValue = 0;
    CtsData* data;
    size_t imputePosition = 0;
    size_t scanPosition = 0;
    double standardDeviation = 0;
    bool meanKnown = false;
    double mean = 0;
};

}  // namespace tarnwick

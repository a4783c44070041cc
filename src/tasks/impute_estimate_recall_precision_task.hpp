#pragma once
// The recall-and-precision estimate: how well can a network be learnt again
// from data with the missing values of the real data?
//
// Each iteration imputes the real data, fits the true network to them,
// simulates a complete data set of the same size from it and learns networks
// back from the simulated data: complete, with the real missing-value
// pattern imposed and no imputation, and imputed with complete and with
// random training. The recall and precision of each, against the true
// network, are averaged over the iterations.
//
// The task works through the networks "s d dummy" (simulated data carrying
// the real missing pattern), "s d" (the simulated data of an iteration) and
// "i " (the training copy of the imputations); a network of the run with one
// of these names is refused. The network it is given ends with the true
// network of the last iteration, over the imputed data with the real missing
// flags restored.

#include <string>

#include "tasks/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class Network;

class ImputeEstimateRecallPrecisionTask : public NetworkTask {
public:
    void initialise() override;
    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    // Options.
    unsigned randomRestarts = 0;
    unsigned jitterRestarts = 0;
    unsigned iterations = 1;
    bool doImputation = true;
    std::string simulatedDataFilePrefix;
    std::string simulatedNetworkFileName;
    // The non-missing edge threshold of the imputations, in percent; no
    // option sets it, and 0 switches the check off.
    double minNonMissingEdgesPercentage = 0;

    // Results: sums over the iterations, then their means.
    double noImputationRecall = 0, noImputationPrecision = 0;
    double completeTrainingRecall = 0, completeTrainingPrecision = 0;
    double imputationRecall = 0, imputationPrecision = 0;
    double fullDataRecall = 0, fullDataPrecision = 0;
    unsigned individualsWithMissingData = 0;
    unsigned individualsWithData = 0;

    Network* network = nullptr;            // not owned
    Network* simulatedNetwork = nullptr;   // not owned; the current iteration's

private:
    void runIteration(unsigned k);
    // Learns a network afresh from the simulated data and adds its recall
    // and precision to the two sums.
    void learnAndMeasure(double& recall, double& precision);
    void search(const std::string& name);
    void impute(const std::string& name, bool completeTraining);
    void simulate(const std::string& name);
};

}  // namespace tarnwick

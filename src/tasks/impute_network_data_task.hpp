#pragma once
// The imputation task: fills in the missing values of a network's variables.
// For each individual with missing values it fits a network to a training
// sample (a greedy search with restarts on an analysis copy of the network)
// and copies each missing value from the most similar other individual, the
// similarity measured on the nodes next to the missing ones in the fitted
// network. Three passes with looser rules, then a random fill for whatever
// is still missing. The imputed values replace the missing ones in the data
// store, so every later task sees complete data.
//
// Other tasks run it embedded: they set its fields (name, networkName, the
// training choice, restarts, the non-missing edge threshold), set the
// context and call doTask only; it then prints nothing of its own. Set
// showProgress to false to keep it off the terminal as well.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analyses/imputation_donors.hpp"
#include "analyses/training_sample.hpp"
#include "models/bnlearn/known_scores.hpp"
#include "tasks/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class Network;
class SearchNetworkModelsTask;
struct BootstrapData;
struct DiscreteData;
struct CtsData;
class BitVector;

class ImputeNetworkDataTask : public NetworkTask {
public:
    ImputeNetworkDataTask();
    ~ImputeNetworkDataTask() override;

    void initialise() override;
    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    Network* network = nullptr;
    Network* trainingNetwork = nullptr;
    bool usePreviousNetwork = false;
    bool completeTraining = false;
    bool randomTraining = false;
    unsigned completeTrainingLimit = 40;
    unsigned randomRestarts = 0;
    unsigned jitterRestarts = 0;
    unsigned missingValueCount = 0;
    unsigned notImputedCount = 0;
    std::array<unsigned, 3> notImputedAfterPass{0, 0, 0};
    unsigned startIndividual = 0;
    unsigned endIndividual = 0;
    unsigned jobNumber = 0;
    unsigned jobTotal = 0;
    unsigned maxMissing = 0;
    unsigned individualsWithMissingData = 0;
    unsigned individualsImputed = 0;
    bool checkNonMissingEdges = true;
    double minNonMissingEdgeFraction = 0;
    bool showProgress = true;

private:
    // One pass over the individuals (1, 2 or 3).
    void runPass(int pass, bool relaxed, bool clearMissing);
    void prepareTrainingNetwork();
    void mapNodeIds();
    // Fits the training copy for the next individual; a new training sample
    // is drawn only in pass 1.
    void fitNetwork(bool drawSample);
    bool inRange(size_t individual) const;
    void removeTrainingNetwork();

    std::unique_ptr<BootstrapData> bootstrap_;
    std::unique_ptr<SearchNetworkModelsTask> search_;
    std::unique_ptr<DonorSearch> donors_;
    ImputationIdMap ids_;
    TrainingSampleDraw sampleDraw_;
    std::vector<std::pair<DiscreteData*, DiscreteData*>> discretePairs_;   // network and copy variables
    std::vector<std::pair<CtsData*, CtsData*>> ctsPairs_;             // factor indicators apart
    std::vector<TrainingFactor> factors_;
    // The training copy's node scores under the parent sets its searches
    // tried, kept while its sample stays: for the restarts of a fit and for
    // the fits of passes 2 and 3, which search the last sample of pass 1 again.
    KnownScores knownScores_;
    std::string structure_;                // the network's own structure, for usePreviousNetwork
    std::shared_ptr<const BitVector> excluded_;   // the network's excluded individuals, last built
};

}  // namespace tarnwick

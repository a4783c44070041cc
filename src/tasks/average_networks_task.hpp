#pragma once
// The average-networks task: how well each edge of a network is supported,
// and the average network of the edges whose support passes a threshold.
//
// Support comes from bootstrap searches (each edge counted over the
// equivalence class of every bootstrap network, or weighted by its
// chi-square significance), or from the score method, which weighs every
// possible network of a handful of nodes by its score. The task writes the
// strength and direction of every edge, estimates the threshold when none is
// given, puts the edges above it into the named network in place of its
// own, and can write the R code that plots the result.
//
// Bootstraps run on the threads of -threads with the same results for any
// count. For a cluster, -average-networks-job i t runs job i's share of the
// bootstraps (with the seeds the whole run gives them) into a job file, and
// a run with -average-networks-merge-files over the same data, network and
// options reads the job files instead of bootstrapping, with the files,
// report and log of a single run.

#include <memory>
#include <string>
#include <vector>

#include "analyses/bootstrap_data.hpp"
#include "analyses/edge_totals.hpp"
#include "tasks/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class Network;
struct BootstrapRunHeader;

class AverageNetworksTask : public NetworkTask {
public:
    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    std::string averageNetworkFileName;
    std::string igraphFilePrefix;
    Network* network = nullptr;
    std::string familyFileName;
    std::string likelihoodFileName;
    double threshold = 0;
    bool thresholdSet = false;
    unsigned bootstraps = 100;
    unsigned randomRestarts = 0;
    unsigned jitterRestarts = 0;
    bool useScoreMethod = false;
    bool useWeightMethod = false;
    unsigned networksCounted = 0;
    double totalWeight = 0;
    double scoreOffset = 0;

    // A cluster job (jobNumber of jobTotal; 0 for none) and its file, or the
    // job files to merge.
    unsigned jobNumber = 0;
    unsigned jobTotal = 0;
    std::string jobFileName;
    std::vector<std::string> mergeFileNames;

    EdgeTotals edgeTotals;
    BootstrapData bootstrapData;

private:
    void bootstrapping();
    void scoreMethod();
    void finish();
    BootstrapRunHeader runHeader() const;

    unsigned jobFirst_ = 0, jobLast_ = 0;
};

}  // namespace tarnwick

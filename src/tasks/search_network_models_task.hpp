#pragma once
// The search-models task: learns the structure of a network from data by a
// greedy search, then random restarts and jitter restarts, and leaves the
// best network found in place. Other tasks run it embedded: they set its
// fields and call doTask only.

#include <memory>
#include <string>

#include "search/greedy_search.hpp"
#include "tasks/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class Network;

class SearchNetworkModelsTask : public NetworkTask {
public:
    SearchNetworkModelsTask();
    ~SearchNetworkModelsTask() override;

    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    std::unique_ptr<SearchNetworks> searcher;
    std::string searchPathFileName;
    std::string searchType = "Greedy";
    double bestScore = 0;
    Network* network = nullptr;
    std::unique_ptr<Network> searchNetwork;
    unsigned randomRestarts = 0;
    unsigned jitterRestarts = 0;
    double minRandomEdgeNodeRatio = 0.2;
    double maxRandomEdgeNodeRatio = 3.0;
    unsigned minRandomEdges = 0, maxRandomEdges = 0;
    double minJitterEdgeNodeRatio = 0.3;
    double maxJitterEdgeNodeRatio = 1.0;
    unsigned minJitterEdges = 0, maxJitterEdges = 0;
    bool rescoreAtEnd = false;
    // Stop when fewer than two individuals are left after the exclusions,
    // warn when over half are excluded. Analyses that search a copy whose
    // rows past their sample are padding switch it off: those rows are not
    // individuals the user lost.
    bool checkIncludedIndividuals = true;

private:
    void runRestarts();
};

}  // namespace tarnwick

#pragma once
// The network score task: scores a registered network and prints the score,
// optionally writing it to a file; with the all-scores option it instead
// scores every network the constraints allow over the same nodes, writes one
// line per acyclic network to a file and reports the best one.

#include <string>

#include "tasks/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class Network;
class SearchScoring;

// Advances the network's all-networks walk (Network::setNextEnumeratedNetwork)
// and rescores the nodes whose parents the step changed, in ascending id
// order, so that the kept node scores stay those of the network.
void setNextEnumeratedNetworkRescored(Network& network, SearchScoring& scoring, bool& more);

// Walks every network the constraints allow over the network's nodes,
// writing one line "<n> <score> <structure>" per acyclic network to the
// file; the best finite score (the first one visited among equals) and its
// structure are returned in bestScore and bestStructure. Returns the number
// of acyclic networks visited. Leaves the last network visited.
unsigned calculateAllNetworkScores(Network& network, const std::string& fileName, double& bestScore,
                                   std::string& bestStructure);

class CalculateNetworkScoreTask : public NetworkTask {
public:
    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    // Options.
    std::string scoreFile;
    std::string allScoresFile;

    // Results.
    Network* network = nullptr;   // not owned
    double score = 0;             // the score, or the best score of the enumeration
    std::string bestStructure;
    unsigned networksEvaluated = 0;
};

}  // namespace tarnwick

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

#pragma once
// The recall-and-precision task: compares a network of the run with a true
// network, prints the share of the true edges it recovers (recall) and the
// share of its edges that are true (precision), and optionally writes both
// percentages to a results file.

#include <string>

#include "tasks/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class Network;

class CalculateRecallPrecisionTask : public NetworkTask {
public:
    void initialise() override;
    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    // Options.
    std::string trueNetworkName;
    std::string resultsFileName;

    // Results.
    Network* network = nullptr;       // not owned
    Network* trueNetwork = nullptr;   // not owned
    double recall = 0;
    double precision = 0;
};

}  // namespace tarnwick

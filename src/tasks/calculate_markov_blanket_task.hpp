#pragma once
// The Markov blanket task: builds the Markov blanket of one node of a
// network as a new network, registered under the task's name.

#include <string>

#include "tasks/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class Network;

class CalculateMarkovBlanketTask : public NetworkTask {
public:
    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    std::string nodeName;

    Network* network = nullptr;          // the source network; not owned
    Network* blanketNetwork = nullptr;   // owned by the context once registered
};

}  // namespace tarnwick

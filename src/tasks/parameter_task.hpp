#pragma once
// The base of the tasks that expose a network's fitted models (computing its
// priors and posteriors, and writing them to the priors and posteriors
// files): the network they work on, found at the start of doTask, and the
// report lines that name it.

#include "tasks/network_task.hpp"

namespace tarnwick {

class Network;

class ParameterTask : public NetworkTask {
public:
    void outputResults() override;

    Network* network = nullptr;   // not owned

protected:
    // The network, its data checked and its list of excluded individuals rebuilt.
    void prepareNetwork();
    virtual void reportResult() {}
};

}  // namespace tarnwick

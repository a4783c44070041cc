#pragma once
// The tasks that expose a network's fitted models: computing its priors and
// posteriors, and writing them to the priors and posteriors files.

#include <string>

#include "frame/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class Network;

// Shared by the three tasks: the network they work on, found at the start
// of doTask, and the report lines that name it.
class ParameterTask : public NetworkTask {
public:
    void outputResults() override;

    Network* network = nullptr;   // not owned

protected:
    // The network, its data checked and its list of excluded individuals rebuilt.
    void prepareNetwork();
    virtual void reportResult() {}
};

class CalculatePosteriorTask : public ParameterTask {
public:
    void announce() override;
    void doTask() override;
    static void registerOptions(OptionRegistry& registry);

    bool networkHasLoop = false;

protected:
    void reportResult() override;
};

class OutputPriorsTask : public ParameterTask {
public:
    void announce() override;
    void doTask() override;
    static void registerOptions(OptionRegistry& registry);

    std::string priorsFileName = "priors.dat";

protected:
    void reportResult() override;
};

class OutputPosteriorsTask : public ParameterTask {
public:
    void announce() override;
    void doTask() override;
    static void registerOptions(OptionRegistry& registry);

    std::string posteriorsFileName = "posteriors.dat";

protected:
    void reportResult() override;
};

}  // namespace tarnwick

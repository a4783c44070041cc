#pragma once
// The posterior task: fits the models of a network (for a deal network, its
// priors and posteriors).

#include "tasks/parameter_task.hpp"

namespace tarnwick {

class OptionRegistry;

class CalculatePosteriorTask : public ParameterTask {
public:
    void announce() override;
    void doTask() override;
    static void registerOptions(OptionRegistry& registry);

protected:
    void reportResult() override;
};

}  // namespace tarnwick

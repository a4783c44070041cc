#pragma once
// The output-priors task: writes the priors of a network to the priors file.

#include <string>

#include "tasks/parameter_task.hpp"

namespace tarnwick {

class OptionRegistry;

class OutputPriorsTask : public ParameterTask {
public:
    void announce() override;
    void doTask() override;
    static void registerOptions(OptionRegistry& registry);

    std::string priorsFileName = "priors.dat";

protected:
    void reportResult() override;
};

}  // namespace tarnwick

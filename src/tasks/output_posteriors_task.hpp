#pragma once
// The output-posteriors task: writes the fitted models of a network to the
// posteriors file.

#include <string>

#include "tasks/parameter_task.hpp"

namespace tarnwick {

class OptionRegistry;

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

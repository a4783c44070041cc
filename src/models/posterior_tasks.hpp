#pragma once

#include "frame/network_task.hpp"

namespace tarnwick {

class OptionRegistry;

class CalculatePosteriorTask : public NetworkTask {
public:
    void announce() override {}
    static void registerOptions(OptionRegistry& registry);
};

class OutputPriorsTask : public NetworkTask {
public:
    void announce() override {}
    static void registerOptions(OptionRegistry& registry);
};

class OutputPosteriorsTask : public NetworkTask {
public:
    void announce() override {}
    static void registerOptions(OptionRegistry& registry);
};

}  // namespace tarnwick

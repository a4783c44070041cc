/*
 * Declares a network task that announces nothing and has a static option hook.
 */
#pragma once

#include "frame/network_task.hpp"

namespace tarnwick {

class OptionRegistry;

class InputNetworkTask : public NetworkTask {
public:
    void announce() override {}
    static void registerOptions(OptionRegistry& registry);
};

}  // namespace tarnwick

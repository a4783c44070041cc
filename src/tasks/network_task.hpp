#pragma once
// A task that works on a network: the one its network-name option names, or
// the previous network when the option is not given.

#include <string>

#include "tasks/task.hpp"

namespace tarnwick {

class Network;

class NetworkTask : public Task {
public:
    std::string networkName;

protected:
    // The named network, or the previous one (whose name is then stored in
    // networkName); builds the default network when there is none.
    Network& findNetwork();
};

}  // namespace tarnwick

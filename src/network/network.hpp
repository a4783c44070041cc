#pragma once

namespace tarnwick {

class Network {
public:
    virtual ~Network() = default;
};

}  // namespace tarnwick

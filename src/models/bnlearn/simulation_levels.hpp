#pragma once
// The number of levels a discrete node is simulated with when it has no
// fitted or given distribution: the simulation levels it was given (a node
// made for a variable without data), else the levels of its data.
//
// A parent's own default parameters may not have been set yet when a child
// asks (nodes set them in id order), so a child never reads the parent's
// data levels alone.

#include "nodes/node.hpp"

namespace tarnwick {

inline unsigned simulatedLevels(const Node& node) {
    const unsigned levels = node.getSimulationLevels();
    return levels != 0 ? levels : node.getNumberOfLevels();
}

}  // namespace tarnwick

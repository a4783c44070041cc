// The regression fit of continuous nodes.

#include "nodes/cts_node.hpp"

namespace tarnwick {

void CtsNode::fitParameters() {}

}  // namespace tarnwick

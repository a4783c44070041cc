/*
 * Fills both directions of the numbering in one pass, so nodes[byId[id]] is the node with that id.
 */
#include "network/node_positions.hpp"

#include "network/network.hpp"

namespace tarnwick {

NodePositions::NodePositions(const Network& network) {
    nodes.reserve(network.nodes.size());
    const unsigned maxId = network.nodes.empty() ? 0 : network.nodes.rbegin()->first;
    // Ids 2 and 5 need six slots: byId[2] is 0, byId[5] is 1, the rest stay kAbsent.
    byId.assign(static_cast<size_t>(maxId) + 1, kAbsent);
    for (const auto& [id, node] : network.nodes) {
        byId[id] = static_cast<uint32_t>(nodes.size());
        nodes.push_back(node.get());
    }
}

}  // namespace tarnwick

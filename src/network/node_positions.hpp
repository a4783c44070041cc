#pragma once
// The nodes of a network numbered 0, 1, ... in id order, for code that works
// on flat arrays instead of the network's maps.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

class Network;
class Node;

struct NodePositions {
    static constexpr uint32_t kAbsent = UINT32_MAX;

    std::vector<const Node*> nodes;     // by position
    std::vector<uint32_t> byId;         // node id -> position, kAbsent for ids the network lacks

    explicit NodePositions(const Network& network);
    size_t size() const { return nodes.size(); }
};

}  // namespace tarnwick

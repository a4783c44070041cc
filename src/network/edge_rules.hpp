#pragma once
// The edge check of a network as flat per-node tables, for a search that
// asks it for every ordered pair of nodes. The constraint sets do not change
// during a search; the answers are those of Network::canHaveEdge.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

class Network;
class Node;

class EdgeRules {
public:
    explicit EdgeRules(const Network& network);

    bool canHaveEdge(unsigned from, unsigned to) const;

    // The network's nodes in id order.
    const std::vector<Node*>& nodes() const { return order_; }

    // Whether a move may give `to` a parent it does not have, other than by
    // a whitelisted edge. When not, the only moves into `to` are removals of
    // its parents and the whitelisted edges into it (`whitelistedInto`), so
    // a search need not try every node as its parent.
    bool takesNewParents(const Node& to) const;
    // The sources of the whitelisted edges into a node, in increasing id.
    const std::vector<unsigned>& whitelistedInto(unsigned to) const;

private:
    enum : uint8_t { kFactorLevel = 1, kFactorMain = 2, kNoParent = 4, kNoChild = 8, kPresent = 16 };
    const Network& network_;
    std::vector<Node*> order_;
    std::vector<uint32_t> input_;    // by node id: index of its data input
    std::vector<uint8_t> flags_;     // by node id
    std::vector<char> allowed_;      // inputs x inputs
    std::vector<char> allowedInto_;  // by input: some input may point to it
    std::vector<std::vector<unsigned>> whitelistedInto_;   // by node id
    size_t inputs_ = 0;
};

}  // namespace tarnwick
